// tests/support/FakePassHost.cpp — the recording pass host.
#include "support/FakePassHost.h"

#include "engine/IpText.h"

// Number carries the row, edge, refresh or time of each kind, and Value only the icon. A Mail line
// shows the subject alone, because Body never appears in a trace.
std::string CFakePassHost::CCall::ToString() const {
    switch (Kind) {
        case WriteLog: return "WriteLog: " + Text;
        case BeginEnd: return "BeginEnd: " + std::to_string(Number);
        case UpdateDisplay: return "UpdateDisplay: " + std::to_string(Number);
        case Outcome: return "Outcome " + std::to_string(Number) + ": " + Text;
        case RowText: return "RowText " + std::to_string(Number) + ": " + Text;
        case RowIcon: return "RowIcon " + std::to_string(Number) + ": " + std::to_string(Value);
        case Summary: return "Summary: " + Text;
        case Mail: return "Mail: " + Text;
        case ReadLastUpdate: return "ReadLastUpdate";
        case WriteLastUpdate: return "WriteLastUpdate: " + std::to_string(Number);
    }
    // Reached only for a kind that no case names; the line is then empty.
    return std::string();
}

// The action is copied under the lock but run after it is released, so it may call back into the
// host (another post, Calls) without deadlocking on the same mutex. The call is already in
// Recorded when the action sees it.
void CFakePassHost::Record(CCall call) {
    std::function<void(const CCall&)> action;
    {
        std::lock_guard<std::mutex> lock(Mutex);
        Recorded.push_back(call);
        action = CallAction;
    }
    if (action) action(call);
}

// Replaces any earlier action; an empty function turns it off.
void CFakePassHost::OnCall(std::function<void(const CCall& call)> action) {
    std::lock_guard<std::mutex> lock(Mutex);
    CallAction = std::move(action);
}

void CFakePassHost::WriteLog(const std::string& message) {
    CCall c;
    c.Kind = CCall::WriteLog;
    c.Text = message;
    Record(std::move(c));
}

void CFakePassHost::PostBeginEnd(EPassEdge edge) {
    CCall c;
    c.Kind = CCall::BeginEnd;
    c.Number = edge;
    Record(std::move(c));
}

void CFakePassHost::PostDisplay(EDisplayRefresh refresh) {
    CCall c;
    c.Kind = CCall::UpdateDisplay;
    c.Number = static_cast<int>(refresh);
    Record(std::move(c));
}

// Recorded as a RowText carrying the request's text, the same kind an outcome writes, so both
// appear alike in a trace.
void CFakePassHost::PostAccountStarted(int row, EAccountRequest request) {
    CCall c;
    c.Kind = CCall::RowText;
    c.Number = row;
    c.Text = AccountRequestText(request);
    Record(std::move(c));
}

// The outcome is kept whole for Outcomes, then traced by name. Only an outcome that changes the
// row adds two more calls, the icon first and then the status text.
void CFakePassHost::PostAccountOutcome(const CAccountOutcome& outcome) {
    {
        std::lock_guard<std::mutex> lock(Mutex);
        PostedOutcomes.push_back(outcome);
    }
    CCall c;
    c.Kind = CCall::Outcome;
    c.Number = outcome.Row;
    c.Text = OutcomeName(outcome);
    Record(std::move(c));
    if (!ChangesRow(outcome)) return;
    CCall icon;
    icon.Kind = CCall::RowIcon;
    icon.Number = outcome.Row;
    icon.Value = AccountRowImage(outcome);
    Record(std::move(icon));
    CCall text;
    text.Kind = CCall::RowText;
    text.Number = outcome.Row;
    text.Text = AccountStatusText(outcome);
    Record(std::move(text));
}

// For example UpToDate 2, Accounts 3 and Offline set give "2 of 3 offline, IP " followed by the
// text of LastIP.
void CFakePassHost::PostPassSummary(const CPassSummary& summary) {
    {
        std::lock_guard<std::mutex> lock(Mutex);
        PostedSummaries.push_back(summary);
    }
    CCall c;
    c.Kind = CCall::Summary;
    c.Text = std::to_string(summary.UpToDate) + " of " + std::to_string(summary.Accounts) +
             (summary.Offline ? " offline" : "") + (summary.Cancelled ? " cancelled" : "") + ", IP " +
             IpToText(summary.LastIP);
    Record(std::move(c));
}

std::vector<CAccountOutcome> CFakePassHost::Outcomes() const {
    std::lock_guard<std::mutex> lock(Mutex);
    return PostedOutcomes;
}

std::vector<CPassSummary> CFakePassHost::Summaries() const {
    std::lock_guard<std::mutex> lock(Mutex);
    return PostedSummaries;
}

// The facts are kept apart for NoticeFacts, and the notice then goes through the mail path, so a
// trace shows it as a Mail call.
void CFakePassHost::SendNotice(const std::string& subject, const std::string& text, const CNoticeFacts& facts) {
    {
        std::lock_guard<std::mutex> lock(Mutex);
        Facts.push_back(facts);
    }
    SendNotificationMail(subject, text);
}

std::vector<CNoticeFacts> CFakePassHost::NoticeFacts() const {
    std::lock_guard<std::mutex> lock(Mutex);
    return Facts;
}

// The mail is recorded before MailAction runs; the action is copied under the lock and run outside
// it, as in Record.
void CFakePassHost::SendNotificationMail(const std::string& subject, const std::string& text) {
    CCall c;
    c.Kind = CCall::Mail;
    c.Text = subject;
    c.Body = text;
    Record(std::move(c));
    std::function<void(const std::string&, const std::string&)> action;
    {
        std::lock_guard<std::mutex> lock(Mutex);
        action = MailAction;
    }
    if (action) action(subject, text);
}

// The read is recorded first, then the value stored by SetLastUpdate or WriteLastUpdate is
// returned.
int64_t CFakePassHost::ReadLastUpdate() {
    CCall c;
    c.Kind = CCall::ReadLastUpdate;
    Record(std::move(c));
    std::lock_guard<std::mutex> lock(Mutex);
    return LastUpdate;
}

void CFakePassHost::WriteLastUpdate(int64_t when) {
    CCall c;
    c.Kind = CCall::WriteLastUpdate;
    c.Number = when;
    Record(std::move(c));
    std::lock_guard<std::mutex> lock(Mutex);
    LastUpdate = when;
}

// A copy, so Trace and LogLines can walk it without holding the lock.
std::vector<CFakePassHost::CCall> CFakePassHost::Calls() const {
    std::lock_guard<std::mutex> lock(Mutex);
    return Recorded;
}

std::vector<std::string> CFakePassHost::Trace() const {
    std::vector<std::string> lines;
    for (const CCall& c : Calls()) lines.push_back(c.ToString());
    return lines;
}

std::vector<std::string> CFakePassHost::Trace(CCall::EKind kind) const {
    std::vector<std::string> lines;
    for (const CCall& c : Calls())
        if (c.Kind == kind) lines.push_back(c.ToString());
    return lines;
}

std::vector<std::string> CFakePassHost::LogLines() const {
    std::vector<std::string> lines;
    for (const CCall& c : Calls())
        if (c.Kind == CCall::WriteLog) lines.push_back(c.Text);
    return lines;
}

// Only the three recorded lists are emptied; Facts, LastUpdate and both actions stay.
void CFakePassHost::Clear() {
    std::lock_guard<std::mutex> lock(Mutex);
    Recorded.clear();
    PostedOutcomes.clear();
    PostedSummaries.clear();
}

// Presets the value without recording a call, unlike WriteLastUpdate.
void CFakePassHost::SetLastUpdate(int64_t when) {
    std::lock_guard<std::mutex> lock(Mutex);
    LastUpdate = when;
}

void CFakePassHost::OnMail(std::function<void(const std::string&, const std::string&)> action) {
    std::lock_guard<std::mutex> lock(Mutex);
    MailAction = std::move(action);
}
