// app/AppPassHost.cpp — what a running pass reaches outside the engine; worker thread.
#include "app/AppPassHost.h"

#include "platform/PlainText.h"

namespace {
const char* const kLastUpdateName = "LastUpdate";
}

// The host keeps references to the shared state, the log, the worker post queue and the store.
// Only the notice sender is moved in and owned.
CAppPassHost::CAppPassHost(CEngineState& state, CEventLog& log, IWorkerPost& road, CSettingsStore& store,
                           FNoticeSender sendNotice)
    : State(state), Log(log), Road(road), Store(store), SendNotice_(std::move(sendNotice)) {}

void CAppPassHost::WriteLog(const std::string& message) {
    Log.WriteLog(message);
}

void CAppPassHost::PostBeginEnd(EPassEdge edge) {
    ::PostBeginEnd(Road, edge);
}

void CAppPassHost::PostDisplay(EDisplayRefresh refresh) {
    ::PostDisplay(Road, refresh);
}

void CAppPassHost::PostAccountStarted(int row, EAccountRequest request) {
    ::PostAccountStarted(Road, row, request);
}

void CAppPassHost::PostAccountOutcome(const CAccountOutcome& outcome) {
    ::PostAccountOutcome(Road, outcome);
}

void CAppPassHost::PostPassSummary(const CPassSummary& summary) {
    ::PostPassSummary(Road, summary);
}

void CAppPassHost::SendNotificationMail(const std::string& subject, const std::string& text) {
    // A plain mail is a notice with default-constructed facts.
    SendNotice(subject, text, CNoticeFacts());
}

void CAppPassHost::SendNotice(const std::string& subject, const std::string& text, const CNoticeFacts& facts) {
    // If no sender was supplied, every notice is dropped quietly.
    if (!SendNotice_) return;
    StoreValues settings;
    {
        std::lock_guard<std::mutex> lock(State.Mutex);
        settings = State.Settings.Store;
    }
    SendNotice_(settings, subject, text, facts);
}

int64_t CAppPassHost::ReadLastUpdate() {
    // Decimal seconds since 1970; absent, empty or unreadable is 0 (64-bit: past 2038 too).
    const std::string text = Store.ReadString(kLastUpdateName, "");
    const long long value = plat::AtoiPrefix(text);
    // A negative value is clamped to 0. For example, "-5" reads as 0, the same as an absent entry.
    return value < 0 ? 0 : static_cast<int64_t>(value);
}

void CAppPassHost::WriteLastUpdate(int64_t when) {
    // The value is written in the same decimal text form that ReadLastUpdate parses.
    Store.WriteString(kLastUpdateName, std::to_string(static_cast<long long>(when)));
}
