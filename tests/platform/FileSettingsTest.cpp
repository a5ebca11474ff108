// tests/platform/FileSettingsTest.cpp — the settings file: escaping, persistence, capacity, and a
// file that cannot be read is never replaced.
#include <gtest/gtest.h>

#include <thread>

#include "platform/FileSettings.h"
#include "platform/Files.h"
#include "support/ScratchDir.h"

namespace {

TEST(FileSettings, ValuesSurviveEveryByteButZero) {
    CScratchDir dir;
    const std::string path = dir.Sub("cfg/ulmeta/settings");  // folders made on first write
    const std::string values[] = {"plain",        "a=b=c",       "line\nbreak\r\n", "back\\slash",
                                  "\\x41 literal", "\x01\x7F\xFF", " lead and trail ", "",
                                  "tab\there"};
    {
        plat::CFileSettings settings(path);
        for (size_t i = 0; i < std::size(values); ++i) {
            settings.Write("V" + std::to_string(i), values[i]);
        }
        settings.Write("Long", std::string(300, 'L'));
        settings.Write("V0", "replaced");
    }
    plat::CFileSettings reopened(path);
    for (size_t i = 1; i < std::size(values); ++i) {
        std::string value = "untouched";
        ASSERT_TRUE(reopened.Read("V" + std::to_string(i), value)) << i;
        EXPECT_EQ(values[i], value) << i;
    }
    std::string value;
    ASSERT_TRUE(reopened.Read("V0", value));
    EXPECT_EQ("replaced", value);
    ASSERT_TRUE(reopened.Read("Long", value));
    EXPECT_EQ(std::string(254, 'L'), value);
    value = "untouched";
    EXPECT_FALSE(reopened.Read("Absent", value));
    EXPECT_EQ("untouched", value);
    EXPECT_FALSE(plat::PathExists(path + ".tmp"));
}

TEST(FileSettings, UnreadableFileIsNotReplaced) {
    CScratchDir dir;
    const std::string path = dir.Sub("settings", true);  // a directory where the file should be
    plat::CFileSettings settings(path);
    settings.Write("PID", "5");
    std::string value;
    EXPECT_FALSE(settings.Read("PID", value));
    EXPECT_TRUE(plat::PathExists(path));
}

// The worker writes "LastUpdate" while the UI thread saves options; run under ThreadSanitizer too.
TEST(FileSettings, TwoThreadsWritingLoseNoValue) {
    CScratchDir dir;
    plat::CFileSettings settings(dir.Path() + "settings");
    auto writer = [&](const std::string& prefix) {
        for (int i = 0; i < 25; ++i) settings.Write(prefix + std::to_string(i), std::to_string(i));
    };
    std::thread a(writer, "A");
    std::thread b(writer, "B");
    a.join();
    b.join();
    for (const char* prefix : {"A", "B"}) {
        for (int i = 0; i < 25; ++i) {
            std::string value;
            ASSERT_TRUE(settings.Read(prefix + std::to_string(i), value)) << prefix << i;
            EXPECT_EQ(std::to_string(i), value);
        }
    }
}

}  // namespace
