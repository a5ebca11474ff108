// tests/support/FakePassHost.cpp — the recording pass host.
#include "support/FakePassHost.h"

std::string CFakePassHost::CCall::ToString() const {
    switch (Kind) {
        case WriteLog: return "WriteLog: " + Text;
        case BeginEnd: return "BeginEnd: " + std::to_string(Number);
        case UpdateDisplay: return "UpdateDisplay: " + std::to_string(Number);
        case RowText: return "RowText " + std::to_string(Number) + ": " + Text;
        case RowIcon: return "RowIcon " + std::to_string(Number) + ": " + std::to_string(Value);
        case TrayIcon: return "TrayIcon " + std::to_string(Number) + ": " + Text;
        case Mail: return "Mail: " + Text;
        case ReadLastUpdate: return "ReadLastUpdate";
        case WriteLastUpdate: return "WriteLastUpdate: " + std::to_string(Number);
    }
    return std::string();
}

void CFakePassHost::Record(CCall call) {
    std::function<void(const CCall&)> action;
    {
        std::lock_guard<std::mutex> lock(Mutex);
        Recorded.push_back(call);
        action = CallAction;
    }
    if (action) action(call);
}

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

void CFakePassHost::PostUpdateDisplay(int mode) {
    CCall c;
    c.Kind = CCall::UpdateDisplay;
    c.Number = mode;
    Record(std::move(c));
}

void CFakePassHost::PostRowText(int row, const std::string& text) {
    CCall c;
    c.Kind = CCall::RowText;
    c.Number = row;
    c.Text = text;
    Record(std::move(c));
}

void CFakePassHost::PostRowIcon(int row, int image) {
    CCall c;
    c.Kind = CCall::RowIcon;
    c.Number = row;
    c.Value = image;
    Record(std::move(c));
}

void CFakePassHost::SetTrayIcon(ETrayState state, const std::string& tip) {
    CCall c;
    c.Kind = CCall::TrayIcon;
    c.Number = state;
    c.Text = tip;
    Record(std::move(c));
}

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

void CFakePassHost::Clear() {
    std::lock_guard<std::mutex> lock(Mutex);
    Recorded.clear();
}

void CFakePassHost::SetLastUpdate(int64_t when) {
    std::lock_guard<std::mutex> lock(Mutex);
    LastUpdate = when;
}

void CFakePassHost::OnMail(std::function<void(const std::string&, const std::string&)> action) {
    std::lock_guard<std::mutex> lock(Mutex);
    MailAction = std::move(action);
}
