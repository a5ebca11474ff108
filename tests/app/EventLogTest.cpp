// tests/app/EventLogTest.cpp — the day's event log: gate, stamps, day split, line ends, and two
// threads writing at once.
#include <gtest/gtest.h>

#include <ctime>
#include <sstream>
#include <thread>
#include <vector>

#include "app/EventLog.h"
#include "platform/Files.h"
#include "support/ManualClock.h"
#include "support/ScratchDir.h"

namespace {

// Seconds since 1970 of a local date and time.
int64_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
    // Zeroing every field first keeps the ones mktime ignores or normalises from holding leftover
    // values.
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // -1 lets mktime decide whether daylight saving is in force on that date, so the result is the
    // asked local wall time in whatever zone the test runs.
    t.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&t));
}

// What text written in text mode looks like on disk on this system.
std::string OnDisk(const std::string& text) {
#ifdef _WIN32
    // Text mode on Windows writes each newline as a carriage return followed by it, so "a\nb" is
    // stored as "a\r\nb".
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
#else
    return text;
#endif
}

TEST(EventLog, LineLayoutStampAndMultiLineMessages) {
    CScratchDir dir;
    // 13:05:09 on 31 December 2000: every stamp reads "01:05:09 PM" and the day's file is
    // Ulmeta_20001231.log.
    CManualClock clock(LocalTime(2000, 12, 31, 13, 5, 9));
    CEventLog log(dir.Path(), clock);
    log.WriteLog("Started.");
    log.WriteLog("two\nlines");
    // A message that already ends in a newline still gets the line's own one, hence the blank line
    // after it; an empty message leaves only the stamp and the tab.
    log.WriteLog("Shutting down.\n");
    log.WriteLog("");
    const std::string path = dir.Path() + "Ulmeta_20001231.log";
    EXPECT_EQ(path, log.TodaysFile());
    EXPECT_EQ(OnDisk("01:05:09 PM:\tStarted.\n"
                     "01:05:09 PM:\ttwo\nlines\n"
                     "01:05:09 PM:\tShutting down.\n\n"
                     "01:05:09 PM:\t\n"),
              ReadBytes(path));
}

TEST(EventLog, GateAndMidnight) {
    CScratchDir dir;
    CManualClock clock(LocalTime(2000, 12, 31, 23, 59, 59));
    CEventLog log(dir.Path(), clock);
    // With the gate shut the line is dropped and no file is created at all.
    log.LogToFile = false;
    log.WriteLog("dropped");
    EXPECT_FALSE(plat::PathExists(dir.Path() + "Ulmeta_20001231.log"));

    log.LogToFile = true;
    log.WriteLog("before");
    // 23:59:59 plus two seconds is 00:00:01 on 1 January 2001, so the second line opens the next
    // day's file and the first file keeps only its own line.
    clock.Advance(2);
    log.WriteLog("after");
    EXPECT_EQ(OnDisk("11:59:59 PM:\tbefore\n"), ReadBytes(dir.Path() + "Ulmeta_20001231.log"));
    EXPECT_EQ(OnDisk("12:00:01 AM:\tafter\n"), ReadBytes(dir.Path() + "Ulmeta_20010101.log"));
}

TEST(EventLog, UnwritableFolderLosesTheLineSilently) {
    CScratchDir dir;
    CManualClock clock(LocalTime(2000, 12, 31, 10, 0, 0));
    // The missing folder is not created; the line is lost without an error, and SetFolder later
    // points the same log elsewhere.
    CEventLog log(dir.Path() + "missing/", clock);
    log.WriteLog("lost");
    EXPECT_FALSE(plat::PathExists(dir.Path() + "missing"));
    log.SetFolder(dir.Path());
    log.WriteLog("kept");
    EXPECT_EQ(OnDisk("10:00:00 AM:\tkept\n"), ReadBytes(dir.Path() + "Ulmeta_20001231.log"));
}

TEST(EventLog, TwoThreadsLoseNoLineAndTearNone) {
    CScratchDir dir;
    CManualClock clock(LocalTime(2000, 12, 31, 10, 0, 0));
    CEventLog log(dir.Path(), clock);
    constexpr int kLinesEach = 400;  // enough for the two writers to overlap many times
    // The long padding widens each write, so an interleaving of the two threads would show up as a
    // torn line.
    const std::string padding(200, '.');
    auto writer = [&](char tag) {
        for (int i = 0; i < kLinesEach; ++i) log.WriteLog(std::string(1, tag) + std::to_string(i) + padding);
    };
    std::thread a(writer, 'a');
    std::thread b(writer, 'b');
    a.join();
    b.join();

    std::string text = ReadBytes(dir.Path() + "Ulmeta_20001231.log");
    std::istringstream lines(text);
    std::string line;
    int next[2] = {0, 0};
    int count = 0;
    while (std::getline(lines, line)) {
        // getline splits on the newline only, so the carriage return of a Windows line end is
        // dropped here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ++count;
        const std::string prefix = "10:00:00 AM:\t";
        ASSERT_EQ(prefix, line.substr(0, prefix.size())) << line;
        const std::string body = line.substr(prefix.size());
        ASSERT_TRUE(body[0] == 'a' || body[0] == 'b') << line;
        // next[0] counts the lines seen from 'a' and next[1] those from 'b'; each line must carry
        // its thread's next number.
        int& expected = next[body[0] - 'a'];
        // Each thread's lines are whole and in its own order.
        ASSERT_EQ(std::string(1, body[0]) + std::to_string(expected) + padding, body);
        ++expected;
    }
    EXPECT_EQ(2 * kLinesEach, count);
    EXPECT_EQ(kLinesEach, next[0]);
    EXPECT_EQ(kLinesEach, next[1]);
}

}  // namespace
