// app/AppPassHost.h — CAppPassHost: the real IPassHost a check pass gets: the event log, the
// road of the worker's messages to the window, notification mail and "LastUpdate". Called by the
// worker thread; every piece it reaches is safe for that (the log and the store have their own
// locks, posts never wait). It changes nothing on screen: the window does, from the messages.
#pragma once
#include <functional>
#include <string>

#include "app/EventLog.h"
#include "app/SettingsStore.h"
#include "app/WorkerMessages.h"
#include "engine/EngineState.h"
#include "engine/PassHost.h"

// Sends one notice with the store values of the moment (the mail's and the webhook's); blocks for
// the mail dialogue and the POST and logs their failures.
using FNoticeSender = std::function<void(const StoreValues& settings, const std::string& subject,
                                         const std::string& text, const CNoticeFacts& facts)>;

class CAppPassHost : public IPassHost {
public:
    CAppPassHost(CEngineState& state, CEventLog& log, IWorkerPost& road, CSettingsStore& store,
                 FNoticeSender sendNotice);

    void WriteLog(const std::string& message) override;
    void PostBeginEnd(EPassEdge edge) override;
    void PostDisplay(EDisplayRefresh refresh) override;
    void PostAccountStarted(int row, EAccountRequest request) override;
    void PostAccountOutcome(const CAccountOutcome& outcome) override;
    void PostPassSummary(const CPassSummary& summary) override;
    void SendNotificationMail(const std::string& subject, const std::string& text) override;
    void SendNotice(const std::string& subject, const std::string& text, const CNoticeFacts& facts) override;
    int64_t ReadLastUpdate() override;
    void WriteLastUpdate(int64_t when) override;

private:
    CEngineState& State;
    CEventLog& Log;
    IWorkerPost& Road;
    CSettingsStore& Store;
    FNoticeSender SendNotice_;
};
