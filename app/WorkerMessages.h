// app/WorkerMessages.h — the worker's messages to the window: their registered names, the payload
// that travels with each, and the roads that carry them (window messages on Windows, a queue the
// UI thread drains elsewhere). The worker posts; the UI thread receives. Posting never waits.
// These messages are the only way a pass changes anything on screen: the payloads are values (an
// account's outcome, the pass's summary) that the presenter turns into texts and icons.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "engine/PassHost.h"
#include "platform/WindowMessages.h"

// Registered names; every running copy gets the same numbers for them.
extern const char* const kBeginEndMessageName;       // UWM_THREAD_BEGINEND
extern const char* const kUpdateDisplayMessageName;  // UWM_THREAD_UPDATEDISPLAY
extern const char* const kAccountMessageName;        // UWM_THREAD_ACCOUNT
extern const char* const kSummaryMessageName;        // UWM_THREAD_SUMMARY
extern const char* const kTrayIconMessageName;       // ULMETA_TRAYICON_MESSAGE
extern const char* const kAreYouMeMessageName;       // UWM_ARE_YOU_ME

// The registered message numbers, obtained once per process (0 where there are no window
// messages). The first call registers them; any thread.
struct CRegisteredMessages {
    uint32_t UWM_THREAD_BEGINEND = 0;
    uint32_t UWM_THREAD_UPDATEDISPLAY = 0;
    uint32_t UWM_THREAD_ACCOUNT = 0;
    uint32_t UWM_THREAD_SUMMARY = 0;
    uint32_t ULMETA_TRAYICON_MESSAGE = 0;
    uint32_t UWM_ARE_YOU_ME = 0;
};
const CRegisteredMessages& RegisteredMessages();

enum class EWorkerMessage {
    kBeginEnd,        // Edge
    kDisplay,         // Refresh
    kAccountStarted,  // Row is being sent: Request
    kAccountOutcome,  // Outcome (its Row among it)
    kPassSummary,     // Summary
};

// One message's payload, allocated by the sender for this message alone; it belongs to the
// receiver once posted. Only the members of its kind are set.
struct CWorkerMessage {
    EWorkerMessage Kind = EWorkerMessage::kBeginEnd;
    EPassEdge Edge = kPassEnded;
    EDisplayRefresh Refresh = EDisplayRefresh::kFields;
    int32_t Row = 0;
    EAccountRequest Request = EAccountRequest::kUpdate;
    CAccountOutcome Outcome;
    CPassSummary Summary;
};

// The road from the worker to the UI thread.
class IWorkerPost {
public:
    virtual ~IWorkerPost() = default;
    // Hands the message to the UI thread without waiting for it. False when it could not be
    // posted; the message is then freed here.
    virtual bool Post(std::unique_ptr<CWorkerMessage> message) = 0;
};

// The posts of a pass. Results are only for tests: the pass does not look at them.
bool PostBeginEnd(IWorkerPost& road, EPassEdge edge);
bool PostDisplay(IWorkerPost& road, EDisplayRefresh refresh);
bool PostAccountStarted(IWorkerPost& road, int row, EAccountRequest request);
bool PostAccountOutcome(IWorkerPost& road, const CAccountOutcome& outcome);
bool PostPassSummary(IWorkerPost& road, const CPassSummary& summary);

// The portable road: a queue the UI thread drains in order. Any thread may post; one thread
// takes. An optional wake function is called after each post (outside the lock) so that a loop
// waiting elsewhere can come and drain.
class CWorkerQueue : public IWorkerPost {
public:
    bool Post(std::unique_ptr<CWorkerMessage> message) override;
    // The oldest message, or null when there is none.
    std::unique_ptr<CWorkerMessage> Take();
    size_t Size() const;
    // After Close every post fails (and frees its payload), as a post to a destroyed window does;
    // the messages already queued stay for Take.
    void Close();
    void SetWake(std::function<void()> wake);

private:
    mutable std::mutex Mutex;
    std::deque<std::unique_ptr<CWorkerMessage>> Messages;
    std::function<void()> Wake;
    bool Closed = false;
};

// The Windows road: PostMessageA of the kind's registered message to one window, wParam 0 and
// the payload's address in lParam.
class CWindowWorkerPost : public IWorkerPost {
public:
    explicit CWindowWorkerPost(plat::WindowHandle window) : Window(window) {}
    bool Post(std::unique_ptr<CWorkerMessage> message) override;

private:
    plat::WindowHandle Window;
};

// Window side: true when message is one of the worker messages.
bool IsWorkerMessage(uint32_t message);
// Window side: takes over the payload carried in lParam of a worker message (null for 0).
std::unique_ptr<CWorkerMessage> TakeWorkerMessage(intptr_t lParam);
