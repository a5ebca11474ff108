// tests/platform/WindowMessagesTest.cpp — the worker's messages through real window messages
// under Wine: order, ownership, and a post to a destroyed window. Windows only.
#ifdef _WIN32
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <thread>
#include <vector>

#include "app/WorkerMessages.h"

namespace {

// Set by the ordering test while it runs, so the window procedure can reach its list; while it is
// null, a payload that arrives is still taken and then freed at the end of ReceiverProc.
std::vector<std::unique_ptr<CWorkerMessage>>* gReceived = nullptr;

// The worker's message carries its payload in lParam, and TakeWorkerMessage turns it back into an
// owning pointer, so each delivered payload is freed exactly once, whether the test keeps it or
// not.
LRESULT CALLBACK ReceiverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (IsWorkerMessage(message)) {
        std::unique_ptr<CWorkerMessage> payload = TakeWorkerMessage(lParam);
        if (gReceived) gReceived->push_back(std::move(payload));
        return 0;
    }
    // Every message that is not a worker message gets the default handling.
    return DefWindowProcA(window, message, wParam, lParam);
}

// Builds a message-only window (parent HWND_MESSAGE): nothing is shown, but messages posted to it
// are queued for the thread that created it, which is the test thread that pumps below.
HWND CreateReceiver() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = ReceiverProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "UlmetaTestReceiver";
    RegisterClassA(&windowClass);  // a second registration fails harmlessly
    return CreateWindowExA(0, "UlmetaTestReceiver", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

// The same name always maps to the same registered number, so equality shows which name each
// member was registered under; registered messages lie in 0xC000 and above.
TEST(WindowMessages, RegisteredNumbersAreSharedAndDistinct) {
    const CRegisteredMessages& m = RegisteredMessages();
    EXPECT_EQ(m.UWM_THREAD_ACCOUNT, RegisterWindowMessageA(kAccountMessageName));
    EXPECT_EQ(m.UWM_THREAD_SUMMARY, RegisterWindowMessageA(kSummaryMessageName));
    EXPECT_EQ(m.UWM_ARE_YOU_ME, RegisterWindowMessageA(kAreYouMeMessageName));
    const uint32_t all[] = {m.UWM_THREAD_BEGINEND, m.UWM_THREAD_UPDATEDISPLAY, m.UWM_THREAD_ACCOUNT,
                            m.UWM_THREAD_SUMMARY,  m.ULMETA_TRAYICON_MESSAGE,  m.UWM_ARE_YOU_ME};
    // Six entries give fifteen pairs; each pair must differ.
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_GE(all[i], 0xC000u);
        for (size_t j = i + 1; j < 6; ++j) EXPECT_NE(all[i], all[j]);
    }
    EXPECT_TRUE(IsWorkerMessage(m.UWM_THREAD_ACCOUNT));
    EXPECT_TRUE(IsWorkerMessage(m.UWM_THREAD_SUMMARY));
    // UWM_ARE_YOU_ME is registered but is not a worker message, so ReceiverProc passes it on to
    // the default handling.
    EXPECT_FALSE(IsWorkerMessage(m.UWM_ARE_YOU_ME));
}

TEST(WindowMessages, WorkerPayloadsArriveInOrderAndAPostToAGoneWindowFails) {
    std::vector<std::unique_ptr<CWorkerMessage>> received;
    gReceived = &received;
    HWND window = CreateReceiver();
    ASSERT_NE(nullptr, window);
    constexpr int kRows = 50;  // 4 messages per row: 200 posts
    // The posts come from a second thread, so the order checked below is the order in which the
    // window's queue hands them back.
    std::thread worker([window] {
        CWindowWorkerPost road(reinterpret_cast<plat::WindowHandle>(window));
        for (int row = 0; row < kRows; ++row) {
            PostBeginEnd(road, kPassBegun);
            PostAccountStarted(road, row, EAccountRequest::kUpdate);
            CAccountOutcome outcome;
            outcome.Kind = EAccountOutcome::kUpdated;
            outcome.Row = row;
            outcome.StatusCode = row % 4;
            PostAccountOutcome(road, outcome);
            CPassSummary summary;
            summary.UpToDate = row;
            PostPassSummary(road, summary);
        }
    });
    // A lost message ends the wait after 20 seconds and fails the size check, instead of hanging
    // the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    MSG msg;
    // When the queue is empty, MsgWaitForMultipleObjects with no handles sleeps until input
    // arrives or 50 ms pass, so the loop does not spin.
    while (received.size() < 4u * kRows && std::chrono::steady_clock::now() < deadline) {
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&msg);
        } else {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        }
    }
    // The join comes before the assertion: if the assertion returned first, a still-joinable
    // std::thread would be destroyed, which terminates the program.
    worker.join();
    ASSERT_EQ(4u * kRows, received.size());
    // Each row posted four messages in a fixed order, so message k of row r sits at index 4*r+k.
    for (int row = 0; row < kRows; ++row) {
        EXPECT_EQ(EWorkerMessage::kBeginEnd, received[4 * row]->Kind);
        EXPECT_EQ(EWorkerMessage::kAccountStarted, received[4 * row + 1]->Kind);
        EXPECT_EQ(row, received[4 * row + 1]->Row);
        EXPECT_EQ(EWorkerMessage::kAccountOutcome, received[4 * row + 2]->Kind);
        EXPECT_EQ(row, received[4 * row + 2]->Outcome.Row);
        EXPECT_EQ(row % 4, received[4 * row + 2]->Outcome.StatusCode);
        EXPECT_EQ(EWorkerMessage::kPassSummary, received[4 * row + 3]->Kind);
        EXPECT_EQ(row, received[4 * row + 3]->Summary.UpToDate);
    }

    // Once the window is destroyed its handle is stale, and posting through it must report
    // failure; gReceived is reset so it does not point at this function's local list after it
    // returns.
    DestroyWindow(window);
    CWindowWorkerPost gone(reinterpret_cast<plat::WindowHandle>(window));
    EXPECT_FALSE(PostAccountStarted(gone, 0, EAccountRequest::kUpdate));
    gReceived = nullptr;
}

}  // namespace
#endif
