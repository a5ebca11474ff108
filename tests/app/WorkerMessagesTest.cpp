// tests/app/WorkerMessagesTest.cpp — the worker's messages through the portable queue.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/WorkerMessages.h"

namespace {

// The test pins each name character for character, the suffix included; changing any character
// gives a different name.
TEST(WorkerMessages, RegisteredNames) {
    EXPECT_STREQ("UWM_THREAD_BEGINEND-{1B8BB4A1-6285-11d4-B63B-00A0CC3C055B}", kBeginEndMessageName);
    EXPECT_STREQ("UWM_THREAD_UPDATEDISPLAY-{1B8BB4A1-6285-11d4-B63B-00A0CC3C055B}",
                 kUpdateDisplayMessageName);
    EXPECT_STREQ("UWM_THREAD_ACCOUNT-{1B8BB4A1-6285-11d4-B63B-00A0CC3C055B}", kAccountMessageName);
    EXPECT_STREQ("UWM_THREAD_SUMMARY-{1B8BB4A1-6285-11d4-B63B-00A0CC3C055B}", kSummaryMessageName);
    EXPECT_STREQ("ULMETA_TRAYICON_MESSAGE-{1B8BB4A1-6285-11d4-B63B-00A0CC3C055B}",
                 kTrayIconMessageName);
    EXPECT_STREQ("UWM_ARE_YOU_ME-{2150D761-9A59-11d4-B63B-00A0CC3C055B}", kAreYouMeMessageName);
}

TEST(WorkerMessages, QueueDeliversPayloadsInOrder) {
    CWorkerQueue queue;
    int wakes = 0;
    // The wake callback runs once for each accepted post, so six posts give six wakes.
    queue.SetWake([&] { ++wakes; });
    CAccountOutcome outcome;
    outcome.Kind = EAccountOutcome::kRefused;
    outcome.Row = 2;
    outcome.Verdict.Reason = EReplyReason::kBadAuth;
    outcome.Address.IPv4 = 0x0A000009;
    CPassSummary summary;
    summary.UpToDate = 1;
    summary.Accounts = 3;
    summary.LastIP = 0x0A000009;
    // Each Post helper returns true when the queue accepts the message.
    EXPECT_TRUE(PostBeginEnd(queue, kPassBegun));
    EXPECT_TRUE(PostDisplay(queue, EDisplayRefresh::kFields));
    EXPECT_TRUE(PostAccountStarted(queue, 2, EAccountRequest::kSetOffline));
    EXPECT_TRUE(PostAccountOutcome(queue, outcome));
    EXPECT_TRUE(PostPassSummary(queue, summary));
    EXPECT_TRUE(PostBeginEnd(queue, kPassEnded));
    EXPECT_EQ(6, wakes);

    // Take hands messages back in the order they were posted, each payload with the fields it was
    // posted with.
    std::unique_ptr<CWorkerMessage> m = queue.Take();
    ASSERT_TRUE(m);
    EXPECT_EQ(EWorkerMessage::kBeginEnd, m->Kind);
    EXPECT_EQ(kPassBegun, m->Edge);
    m = queue.Take();
    ASSERT_TRUE(m);
    EXPECT_EQ(EWorkerMessage::kDisplay, m->Kind);
    EXPECT_EQ(EDisplayRefresh::kFields, m->Refresh);
    m = queue.Take();
    ASSERT_TRUE(m);
    EXPECT_EQ(EWorkerMessage::kAccountStarted, m->Kind);
    EXPECT_EQ(2, m->Row);
    EXPECT_EQ(EAccountRequest::kSetOffline, m->Request);
    m = queue.Take();
    ASSERT_TRUE(m);
    EXPECT_EQ(EWorkerMessage::kAccountOutcome, m->Kind);
    EXPECT_EQ(2, m->Row);
    EXPECT_EQ(EAccountOutcome::kRefused, m->Outcome.Kind);
    EXPECT_EQ(EReplyReason::kBadAuth, m->Outcome.Verdict.Reason);
    EXPECT_EQ(0x0A000009u, m->Outcome.Address.IPv4);
    m = queue.Take();
    ASSERT_TRUE(m);
    EXPECT_EQ(EWorkerMessage::kPassSummary, m->Kind);
    EXPECT_EQ(1, m->Summary.UpToDate);
    EXPECT_EQ(3, m->Summary.Accounts);
    EXPECT_EQ(0x0A000009u, m->Summary.LastIP);
    m = queue.Take();
    ASSERT_TRUE(m);
    EXPECT_EQ(kPassEnded, m->Edge);
    // After six takes the queue is empty, and Take returns null rather than waiting.
    EXPECT_FALSE(queue.Take());
}

TEST(WorkerMessages, ClosedQueueRefusesAndKeepsWhatIsQueued) {
    CWorkerQueue queue;
    EXPECT_TRUE(PostAccountStarted(queue, 0, EAccountRequest::kUpdate));
    // After Close, every post is refused with false, a null message too, but what was queued
    // before stays and can still be taken.
    queue.Close();
    EXPECT_FALSE(PostAccountStarted(queue, 1, EAccountRequest::kUpdate));
    EXPECT_FALSE(queue.Post(nullptr));
    // Size counts only the one message queued before Close.
    EXPECT_EQ(1u, queue.Size());
    EXPECT_EQ(0, queue.Take()->Row);
}

// The worker posts while the UI thread drains; run under ThreadSanitizer too.
TEST(WorkerMessages, WorkerPostsWhileTheUiThreadDrains) {
    CWorkerQueue queue;
    constexpr int kMessages = 2000;
    // The worker posts 2000 outcomes whose Row is their index and whose Host text carries the same
    // index, so the reader can check both order and that each payload arrived whole.
    std::thread worker([&] {
        for (int i = 0; i < kMessages; ++i) {
            CAccountOutcome outcome;
            outcome.Row = i;
            outcome.Host = "row " + std::to_string(i);
            PostAccountOutcome(queue, outcome);
        }
    });
    int received = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (received < kMessages && std::chrono::steady_clock::now() < deadline) {
        // An empty queue yields null here; the loop gives up the thread's time and polls again
        // until every message has arrived or the 20-second deadline passes.
        std::unique_ptr<CWorkerMessage> m = queue.Take();
        if (!m) {
            std::this_thread::yield();
            continue;
        }
        // Rows must arrive in exactly the order the worker posted them.
        ASSERT_EQ(received, m->Row);
        ASSERT_EQ("row " + std::to_string(received), m->Outcome.Host);
        ++received;
    }
    worker.join();
    // Falls short of 2000 only when the deadline ends the loop first.
    EXPECT_EQ(kMessages, received);
}

}  // namespace
