// tests/app/WorkerMessagesTest.cpp — the worker's messages through the portable queue.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/WorkerMessages.h"

namespace {

TEST(WorkerMessages, RegisteredNames) {
    EXPECT_STREQ("UWM_THREAD_BEGINEND-{1B8BB4A1-6285-11d4-B63B-00A0CC3C055B}", kBeginEndMessageName);
    EXPECT_STREQ("UWM_THREAD_UPDATEDISPLAY-{1B8BB4A1-6285-11d4-B63B-00A0CC3C055B}",
                 kUpdateDisplayMessageName);
    EXPECT_STREQ("UWM_THREAD_LVTEXT-{1B8BB4A1-6285-11d4-B63B-00A0CC3C055B}", kRowTextMessageName);
    EXPECT_STREQ("UWM_THREAD_LVICON-{1B8BB4A1-6285-11d4-B63B-00A0CC3C055B}", kRowIconMessageName);
    EXPECT_STREQ("ULMETA_TRAYICON_MESSAGE-{1B8BB4A1-6285-11d4-B63B-00A0CC3C055B}",
                 kTrayIconMessageName);
    EXPECT_STREQ("UWM_ARE_YOU_ME-{2150D761-9A59-11d4-B63B-00A0CC3C055B}", kAreYouMeMessageName);
}

TEST(WorkerMessages, QueueDeliversPayloadsInOrder) {
    CWorkerQueue queue;
    int wakes = 0;
    queue.SetWake([&] { ++wakes; });
    EXPECT_TRUE(PostBeginEnd(queue, kPassBegun));
    EXPECT_TRUE(PostUpdateDisplay(queue, 1));
    EXPECT_TRUE(PostRowText(queue, 2, "Updating ..."));
    EXPECT_TRUE(PostRowIcon(queue, 2, 0));
    EXPECT_TRUE(PostBeginEnd(queue, kPassEnded));
    EXPECT_EQ(5, wakes);

    struct Expected {
        EWorkerMessage Kind;
        int Row, Value;
        const char* Text;
    };
    const Expected expected[] = {
        {EWorkerMessage::kBeginEnd, 0, 1, ""},
        {EWorkerMessage::kUpdateDisplay, 0, 1, ""},
        {EWorkerMessage::kRowText, 2, 0, "Updating ..."},
        {EWorkerMessage::kRowIcon, 2, 0, ""},
        {EWorkerMessage::kBeginEnd, 0, 0, ""},
    };
    for (const Expected& e : expected) {
        std::unique_ptr<CWorkerMessage> m = queue.Take();
        ASSERT_TRUE(m);
        EXPECT_EQ(e.Kind, m->Kind);
        EXPECT_EQ(e.Row, m->Row);
        EXPECT_EQ(e.Value, m->Value);
        EXPECT_EQ(e.Text, m->Text);
    }
    EXPECT_FALSE(queue.Take());
}

TEST(WorkerMessages, ClosedQueueRefusesAndKeepsWhatIsQueued) {
    CWorkerQueue queue;
    EXPECT_TRUE(PostRowText(queue, 0, "kept"));
    queue.Close();
    EXPECT_FALSE(PostRowText(queue, 1, "refused"));
    EXPECT_FALSE(queue.Post(nullptr));
    EXPECT_EQ(1u, queue.Size());
    EXPECT_EQ("kept", queue.Take()->Text);
}

// The worker posts while the UI thread drains; run under ThreadSanitizer too.
TEST(WorkerMessages, WorkerPostsWhileTheUiThreadDrains) {
    CWorkerQueue queue;
    constexpr int kMessages = 2000;
    std::thread worker([&] {
        for (int i = 0; i < kMessages; ++i) PostRowText(queue, i, "row " + std::to_string(i));
    });
    int received = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (received < kMessages && std::chrono::steady_clock::now() < deadline) {
        std::unique_ptr<CWorkerMessage> m = queue.Take();
        if (!m) {
            std::this_thread::yield();
            continue;
        }
        ASSERT_EQ(received, m->Row);
        ASSERT_EQ("row " + std::to_string(received), m->Text);
        ++received;
    }
    worker.join();
    EXPECT_EQ(kMessages, received);
}

}  // namespace
