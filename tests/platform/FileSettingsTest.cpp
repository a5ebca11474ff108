// tests/platform/FileSettingsTest.cpp — the settings file: escaping, persistence, capacity, and a
// file that cannot be read is never replaced.
#include <gtest/gtest.h>

#include <iostream>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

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

// A settings file that is there but cannot be opened must stay as it is: a write that replaced it
// with a file holding only the new value would lose every other value.
#ifndef _WIN32
TEST(FileSettings, UnreadableFileIsNotReplaced) {
    CScratchDir dir;
    // A link to itself: it exists, and opening it fails (ELOOP) for every user, root included.
    const std::string loop = dir.Path() + "settings";
    ASSERT_EQ(0, ::symlink("settings", loop.c_str()));
    {
        plat::CFileSettings settings(loop);
        settings.Write("PID", "5");
        std::string value = "untouched";
        EXPECT_FALSE(settings.Read("PID", value));
        EXPECT_EQ("untouched", value);
    }
    struct stat st {};
    ASSERT_EQ(0, ::lstat(loop.c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the unreadable file was replaced";
    EXPECT_FALSE(plat::PathExists(loop + ".tmp"));

    // A file without read permission: what a user meets; root reads it anyway, so only then.
    if (::geteuid() == 0) {
        std::cout << "[ note ] running as root: mode 000 does not keep root out; the link case above stands\n";
        return;
    }
    const std::string closed = dir.WriteFile("closed", "Kept=1\n");
    ASSERT_EQ(0, ::chmod(closed.c_str(), 0));
    {
        plat::CFileSettings settings(closed);
        settings.Write("PID", "5");
    }
    ASSERT_EQ(0, ::chmod(closed.c_str(), 0600));
    EXPECT_EQ("Kept=1\n", ReadBytes(closed));
}
#else
TEST(FileSettings, UnreadableFileIsNotReplaced) {
    CScratchDir dir;
    // Held by another program that shares nothing: it cannot be opened meanwhile.
    const std::string path = dir.WriteFile("settings", "Kept=1\r\n");
    HANDLE held = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    {
        plat::CFileSettings settings(path);
        settings.Write("PID", "5");
        std::string value = "untouched";
        EXPECT_FALSE(settings.Read("PID", value));
        EXPECT_EQ("untouched", value);
    }
    CloseHandle(held);
    EXPECT_EQ("Kept=1\r\n", ReadBytes(path));
    EXPECT_FALSE(plat::PathExists(path + ".tmp"));
}
#endif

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

namespace {

// A batch rewrites the file once, at its end; reads inside it see its writes; a save that stores
// what is there already does not write at all.
TEST(FileSettingsBatch, OneRewritePerBatchAndNoneForTheSameValues) {
    CScratchDir dir;
    const std::string path = dir.Sub("cfg/settings");
    plat::CFileSettings settings(path);
    const int counts[] = {1, 2, 25};
    size_t expectedWrites = 0;
    for (int count : counts) {
        SCOPED_TRACE(count);
        {
            const plat::CSettingsBatch batch(settings);
            for (int i = 0; i < count; ++i) settings.Write("N" + std::to_string(i), std::to_string(count));
            std::string value;
            ASSERT_TRUE(settings.Read("N0", value)) << "a batch reads its own writes";
            EXPECT_EQ(std::to_string(count), value);
            EXPECT_EQ(expectedWrites, settings.FileWrites()) << "nothing is written before the end";
        }
        EXPECT_EQ(++expectedWrites, settings.FileWrites());
        plat::CFileSettings reopened(path);
        for (int i = 0; i < count; ++i) {
            std::string value;
            ASSERT_TRUE(reopened.Read("N" + std::to_string(i), value)) << i;
            EXPECT_EQ(std::to_string(count), value);
        }
    }
    const std::string before = ReadBytes(path);
    {
        const plat::CSettingsBatch batch(settings);
        for (int i = 0; i < 25; ++i) settings.Write("N" + std::to_string(i), "25");
    }
    settings.Write("N3", "25");
    EXPECT_EQ(expectedWrites, settings.FileWrites()) << "the same values are not written again";
    EXPECT_EQ(before, ReadBytes(path));
    settings.Write("N3", "changed");
    EXPECT_EQ(expectedWrites + 1, settings.FileWrites()) << "a single write outside a batch still writes";
    EXPECT_FALSE(plat::PathExists(path + ".tmp"));
}

// Nested batches write at the outermost end; a write from another thread during a batch joins it
// and is not lost.
TEST(FileSettingsBatch, NestedBatchesAndAnotherThreadsWrite) {
    CScratchDir dir;
    const std::string path = dir.Path() + "settings";
    plat::CFileSettings settings(path);
    {
        const plat::CSettingsBatch outer(settings);
        settings.Write("A", "1");
        {
            const plat::CSettingsBatch inner(settings);
            settings.Write("B", "2");
        }
        EXPECT_EQ(0u, settings.FileWrites()) << "the inner end does not write";
        EXPECT_FALSE(plat::PathExists(path));
        std::thread worker([&settings] { settings.Write("LastUpdate", "1700000000"); });
        worker.join();
    }
    EXPECT_EQ(1u, settings.FileWrites());
    plat::CFileSettings reopened(path);
    for (const auto& [name, expected] : {std::pair<const char*, const char*>{"A", "1"}, {"B", "2"}, {"LastUpdate", "1700000000"}}) {
        std::string value;
        ASSERT_TRUE(reopened.Read(name, value)) << name;
        EXPECT_EQ(expected, value) << name;
    }
    // An end without a begin changes nothing.
    settings.EndBatch();
    settings.Write("C", "3");
    EXPECT_EQ(2u, settings.FileWrites());
}

// A batch over a file that is there but cannot be read leaves it as it is, like a single write.
TEST(FileSettingsBatch, UnreadableFileIsNotReplacedByABatch) {
    CScratchDir dir;
    const std::string path = dir.Sub("settings", true);  // a folder where the file should be
    plat::CFileSettings settings(path);
    {
        const plat::CSettingsBatch batch(settings);
        settings.Write("PID", "5");
    }
    EXPECT_EQ(0u, settings.FileWrites());
    EXPECT_TRUE(plat::IsDirectoryWritable(path + "/")) << "still the folder it was";
}

}  // namespace

// A secret goes to its own file beside the settings file, never into it; on POSIX that file is
// the owner's alone, on Windows it holds DPAPI's blob rather than the text. Emptying removes it.
TEST(FileSettings, SecretsLiveInAnOwnerOnlyFileOfTheirOwn) {
    CScratchDir dir;
    const std::string path = dir.Sub("cfg/settings");
    const std::string secret = "s3cret \xc3\xa4=\n" + std::string(400, 'x');
    {
        plat::CFileSettings settings(path);
        settings.Write("SMTPUser", "me");
        ASSERT_TRUE(settings.WriteSecret("SMTPPassword", secret));
    }
    const std::string secretPath = path + "-SMTPPassword";
    ASSERT_TRUE(plat::PathExists(secretPath));
    EXPECT_EQ(std::string::npos, ReadBytes(path).find("s3cret"));
    const std::string onDisk = ReadBytes(secretPath);
#ifdef _WIN32
    EXPECT_EQ(std::string::npos, onDisk.find("s3cret")) << "sealed by DPAPI, not the text";
#else
    EXPECT_EQ(secret, onDisk);
    struct stat info {};
    ASSERT_EQ(0, ::stat(secretPath.c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 0777u);
#endif
    plat::CFileSettings again(path);
    std::string back;
    ASSERT_TRUE(again.ReadSecret("SMTPPassword", back));
    EXPECT_EQ(secret, back);
    ASSERT_TRUE(again.WriteSecret("SMTPPassword", ""));
    EXPECT_FALSE(plat::PathExists(secretPath));
    EXPECT_FALSE(again.ReadSecret("SMTPPassword", back));
}
