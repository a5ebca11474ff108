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

std::vector<std::unique_ptr<CWorkerMessage>>* gReceived = nullptr;

LRESULT CALLBACK ReceiverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (IsWorkerMessage(message)) {
        std::unique_ptr<CWorkerMessage> payload = TakeWorkerMessage(lParam);
        if (gReceived) gReceived->push_back(std::move(payload));
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND CreateReceiver() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = ReceiverProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "UlmetaTestReceiver";
    RegisterClassA(&windowClass);  // a second registration fails harmlessly
    return CreateWindowExA(0, "UlmetaTestReceiver", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

TEST(WindowMessages, RegisteredNumbersAreSharedAndDistinct) {
    const CRegisteredMessages& m = RegisteredMessages();
    EXPECT_EQ(m.UWM_THREAD_LVTEXT, RegisterWindowMessageA(kRowTextMessageName));
    EXPECT_EQ(m.UWM_ARE_YOU_ME, RegisterWindowMessageA(kAreYouMeMessageName));
    const uint32_t all[] = {m.UWM_THREAD_BEGINEND, m.UWM_THREAD_UPDATEDISPLAY, m.UWM_THREAD_LVTEXT,
                            m.UWM_THREAD_LVICON,   m.ULMETA_TRAYICON_MESSAGE,  m.UWM_ARE_YOU_ME};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_GE(all[i], 0xC000u);
        for (size_t j = i + 1; j < 6; ++j) EXPECT_NE(all[i], all[j]);
    }
    EXPECT_TRUE(IsWorkerMessage(m.UWM_THREAD_LVICON));
    EXPECT_FALSE(IsWorkerMessage(m.UWM_ARE_YOU_ME));
}

TEST(WindowMessages, WorkerPayloadsArriveInOrderAndAPostToAGoneWindowFails) {
    std::vector<std::unique_ptr<CWorkerMessage>> received;
    gReceived = &received;
    HWND window = CreateReceiver();
    ASSERT_NE(nullptr, window);
    constexpr int kRows = 50;  // 4 messages per row: 200 posts
    std::thread worker([window] {
        CWindowWorkerPost road(reinterpret_cast<plat::WindowHandle>(window));
        for (int row = 0; row < kRows; ++row) {
            PostBeginEnd(road, kPassBegun);
            PostRowText(road, row, "Updating ...");
            PostRowIcon(road, row, row % 4);
            PostUpdateDisplay(road, 0);
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    MSG msg;
    while (received.size() < 4u * kRows && std::chrono::steady_clock::now() < deadline) {
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&msg);
        } else {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        }
    }
    worker.join();
    ASSERT_EQ(4u * kRows, received.size());
    for (int row = 0; row < kRows; ++row) {
        EXPECT_EQ(EWorkerMessage::kBeginEnd, received[4 * row]->Kind);
        EXPECT_EQ(EWorkerMessage::kRowText, received[4 * row + 1]->Kind);
        EXPECT_EQ(row, received[4 * row + 1]->Row);
        EXPECT_EQ("Updating ...", received[4 * row + 1]->Text);
        EXPECT_EQ(row % 4, received[4 * row + 2]->Value);
        EXPECT_EQ(EWorkerMessage::kUpdateDisplay, received[4 * row + 3]->Kind);
    }

    DestroyWindow(window);
    CWindowWorkerPost gone(reinterpret_cast<plat::WindowHandle>(window));
    EXPECT_FALSE(PostRowText(gone, 0, "nobody listens"));
    gReceived = nullptr;
}

}  // namespace
#endif
