// tests/support/FakePassHost.h — CFakePassHost: an IPassHost that records every call in order.
// The worker of a pass calls it while the test thread reads it: every member is thread-safe.
#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/PassHost.h"

class CFakePassHost : public IPassHost {
public:
    // One recorded call. Text forms, as Trace() gives them:
    //   "WriteLog: <message>", "BeginEnd: <begin>", "UpdateDisplay: <0 whole list, 1 fields>",
    //   "Outcome <row>: <kind>", "Summary: <up> of <accounts>[ offline][ cancelled], IP <address>",
    //   "Mail: <subject>", "ReadLastUpdate", "WriteLastUpdate: <when>"
    // and what the window makes of the account messages, rendered with the window's own functions:
    //   "RowText <row>: <text>" (a request under way, or an outcome's AccountStatusText) and
    //   "RowIcon <row>: <image>" (AccountRowImage), both only for outcomes that change the row.
    struct CCall {
        enum EKind { WriteLog, BeginEnd, UpdateDisplay, Outcome, RowText, RowIcon, Summary, Mail, ReadLastUpdate,
                     WriteLastUpdate };
        EKind Kind = WriteLog;
        int64_t Number = 0;  // begin, refresh, row or time, as the kind has it
        int Value = 0;       // the image of RowIcon
        std::string Text;    // message, row text, outcome kind, summary or mail subject
        std::string Body;    // the mail's text
        std::string ToString() const;
    };

    void WriteLog(const std::string& message) override;
    void PostBeginEnd(EPassEdge edge) override;
    void PostDisplay(EDisplayRefresh refresh) override;
    void PostAccountStarted(int row, EAccountRequest request) override;
    void PostAccountOutcome(const CAccountOutcome& outcome) override;
    void PostPassSummary(const CPassSummary& summary) override;
    // The values posted, in order.
    std::vector<CAccountOutcome> Outcomes() const;
    std::vector<CPassSummary> Summaries() const;
    void SendNotificationMail(const std::string& subject, const std::string& text) override;
    // Keeps the facts, then records the mail as SendNotificationMail does.
    void SendNotice(const std::string& subject, const std::string& text, const CNoticeFacts& facts) override;
    // The facts of every SendNotice, in order.
    std::vector<CNoticeFacts> NoticeFacts() const;
    int64_t ReadLastUpdate() override;
    void WriteLastUpdate(int64_t when) override;

    std::vector<CCall> Calls() const;
    // Every call as text, in order.
    std::vector<std::string> Trace() const;
    // Only the calls of one kind, as text.
    std::vector<std::string> Trace(CCall::EKind kind) const;
    std::vector<std::string> LogLines() const;
    void Clear();

    // The stored "LastUpdate"; WriteLastUpdate changes it.
    void SetLastUpdate(int64_t when);
    // Run (outside the lock) inside SendNotificationMail, e.g. to take time or count.
    void OnMail(std::function<void(const std::string& subject, const std::string& text)> action);
    // Run (outside the lock, on the caller's thread) after every call is recorded, e.g. to hold
    // the worker at a chosen point of the pass.
    void OnCall(std::function<void(const CCall& call)> action);

private:
    void Record(CCall call);
    std::vector<CNoticeFacts> Facts;  // guarded by Mutex
    std::vector<CAccountOutcome> PostedOutcomes;  // guarded by Mutex
    std::vector<CPassSummary> PostedSummaries;    // guarded by Mutex

    mutable std::mutex Mutex;
    std::vector<CCall> Recorded;  // guarded by Mutex
    int64_t LastUpdate = 0;       // guarded by Mutex
    std::function<void(const std::string&, const std::string&)> MailAction;  // guarded by Mutex
    std::function<void(const CCall&)> CallAction;                           // guarded by Mutex
};
