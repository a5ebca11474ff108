// app/WorkerMessages.cpp — payloads and the two roads. A payload is released to the road only
// once the post has succeeded, so a failed post frees it and a delivered one is freed by the
// receiver: never leaked, never freed twice.
#include "app/WorkerMessages.h"

#include <utility>

// Each name is registered through RegisteredMessages, so the exact text decides the number, and
// two copies agree on a message only while their texts match.
const char* const kBeginEndMessageName =
    "UWM_THREAD_BEGINEND-{1B8BB4A1-6285-11d4-B63B-00A0CC3C055B}";
const char* const kUpdateDisplayMessageName =
    "UWM_THREAD_UPDATEDISPLAY-{1B8BB4A1-6285-11d4-B63B-00A0CC3C055B}";
const char* const kAccountMessageName = "UWM_THREAD_ACCOUNT-{1B8BB4A1-6285-11d4-B63B-00A0CC3C055B}";
const char* const kSummaryMessageName = "UWM_THREAD_SUMMARY-{1B8BB4A1-6285-11d4-B63B-00A0CC3C055B}";
const char* const kTrayIconMessageName =
    "ULMETA_TRAYICON_MESSAGE-{1B8BB4A1-6285-11d4-B63B-00A0CC3C055B}";
const char* const kAreYouMeMessageName = "UWM_ARE_YOU_ME-{2150D761-9A59-11d4-B63B-00A0CC3C055B}";

// Every call after the first returns the same object without registering again.
const CRegisteredMessages& RegisteredMessages() {
    // A function-local static: registered once, safely, by whichever thread comes first.
    static const CRegisteredMessages messages = [] {
        CRegisteredMessages m;
        m.UWM_THREAD_BEGINEND = plat::RegisterNamedMessage(kBeginEndMessageName);
        m.UWM_THREAD_UPDATEDISPLAY = plat::RegisterNamedMessage(kUpdateDisplayMessageName);
        m.UWM_THREAD_ACCOUNT = plat::RegisterNamedMessage(kAccountMessageName);
        m.UWM_THREAD_SUMMARY = plat::RegisterNamedMessage(kSummaryMessageName);
        m.ULMETA_TRAYICON_MESSAGE = plat::RegisterNamedMessage(kTrayIconMessageName);
        m.UWM_ARE_YOU_ME = plat::RegisterNamedMessage(kAreYouMeMessageName);
        return m;
    }();
    return messages;
}

namespace {

// Only Kind is set here; the caller fills in that kind's members, and the rest keep their
// defaults.
std::unique_ptr<CWorkerMessage> NewMessage(EWorkerMessage kind) {
    auto message = std::make_unique<CWorkerMessage>();
    message->Kind = kind;
    return message;
}

// Both account kinds share UWM_THREAD_ACCOUNT, and the receiver tells them apart by the payload's
// Kind. A kind outside the switch gives 0, which CWindowWorkerPost treats as unpostable.
uint32_t MessageFor(EWorkerMessage kind) {
    const CRegisteredMessages& m = RegisteredMessages();
    switch (kind) {
    case EWorkerMessage::kBeginEnd: return m.UWM_THREAD_BEGINEND;
    case EWorkerMessage::kDisplay: return m.UWM_THREAD_UPDATEDISPLAY;
    case EWorkerMessage::kAccountStarted:
    case EWorkerMessage::kAccountOutcome: return m.UWM_THREAD_ACCOUNT;
    case EWorkerMessage::kPassSummary: return m.UWM_THREAD_SUMMARY;
    }
    return 0;
}

}  // namespace

// Each Post helper builds a fresh payload, sets only its kind's members and moves it into the
// road, so the road alone decides where it goes and who frees it.
bool PostBeginEnd(IWorkerPost& road, EPassEdge edge) {
    auto message = NewMessage(EWorkerMessage::kBeginEnd);
    message->Edge = edge;
    return road.Post(std::move(message));
}

bool PostDisplay(IWorkerPost& road, EDisplayRefresh refresh) {
    auto message = NewMessage(EWorkerMessage::kDisplay);
    message->Refresh = refresh;
    return road.Post(std::move(message));
}

bool PostAccountStarted(IWorkerPost& road, int row, EAccountRequest request) {
    auto message = NewMessage(EWorkerMessage::kAccountStarted);
    message->Row = row;
    message->Request = request;
    return road.Post(std::move(message));
}

bool PostAccountOutcome(IWorkerPost& road, const CAccountOutcome& outcome) {
    auto message = NewMessage(EWorkerMessage::kAccountOutcome);
    // Row is copied out of the outcome so that the receiver reads Row the same way for both
    // account kinds.
    message->Row = outcome.Row;
    message->Outcome = outcome;
    return road.Post(std::move(message));
}

bool PostPassSummary(IWorkerPost& road, const CPassSummary& summary) {
    auto message = NewMessage(EWorkerMessage::kPassSummary);
    message->Summary = summary;
    return road.Post(std::move(message));
}

bool CWorkerQueue::Post(std::unique_ptr<CWorkerMessage> message) {
    // A null message cannot be queued and counts as a failed post.
    if (!message) return false;
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> lock(Mutex);
        // Returning here destroys message, which frees the payload of any post made after Close.
        if (Closed) return false;
        Messages.push_back(std::move(message));
        // The wake function is copied under the lock and called after it, so a wake that takes
        // messages or calls SetWake does not deadlock on the mutex.
        wake = Wake;
    }
    if (wake) wake();
    return true;
}

std::unique_ptr<CWorkerMessage> CWorkerQueue::Take() {
    std::lock_guard<std::mutex> lock(Mutex);
    // Messages come out in the order they were posted.
    if (Messages.empty()) return nullptr;
    std::unique_ptr<CWorkerMessage> message = std::move(Messages.front());
    Messages.pop_front();
    return message;
}

size_t CWorkerQueue::Size() const {
    std::lock_guard<std::mutex> lock(Mutex);
    return Messages.size();
}

void CWorkerQueue::Close() {
    std::lock_guard<std::mutex> lock(Mutex);
    // Messages already queued are kept; only new posts fail.
    Closed = true;
}

void CWorkerQueue::SetWake(std::function<void()> wake) {
    std::lock_guard<std::mutex> lock(Mutex);
    // Takes effect from the next post; an empty function turns waking off.
    Wake = std::move(wake);
}

bool CWindowWorkerPost::Post(std::unique_ptr<CWorkerMessage> message) {
    if (!message) return false;
    const uint32_t number = MessageFor(message->Kind);
    // 0 means no registered message for this kind, or none on this platform; returning frees the
    // payload.
    if (number == 0) return false;
    const intptr_t payload = reinterpret_cast<intptr_t>(message.get());
    if (!plat::PostWindowMessage(Window, number, 0, payload)) return false;  // freed here
    // Released only after the post succeeded, so a failed post still frees the payload through
    // message.
    message.release();  // the window owns it now
    return true;
}

bool IsWorkerMessage(uint32_t message) {
    // Without registered numbers every member is 0, and this guard keeps message 0 from matching
    // them. The tray and are-you-me messages carry no payload and are left out.
    if (message == 0) return false;
    const CRegisteredMessages& m = RegisteredMessages();
    return message == m.UWM_THREAD_BEGINEND || message == m.UWM_THREAD_UPDATEDISPLAY ||
           message == m.UWM_THREAD_ACCOUNT || message == m.UWM_THREAD_SUMMARY;
}

std::unique_ptr<CWorkerMessage> TakeWorkerMessage(intptr_t lParam) {
    // A payload may be taken once only, from the lParam of a message that IsWorkerMessage
    // accepted; taking the same lParam twice would free it twice.
    return std::unique_ptr<CWorkerMessage>(reinterpret_cast<CWorkerMessage*>(lParam));
}
