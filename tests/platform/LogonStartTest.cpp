// tests/platform/LogonStartTest.cpp — the system's logon entry: under Wine a value of the user's
// Run key (written as REG_SZ with its zero, read back, removed, removal of an absent value);
// natively there is none. The Windows cases use a value name of their own per run.
#include <gtest/gtest.h>

#include <string>

#include "platform/LogonStart.h"

#ifdef _WIN32
#include <windows.h>

namespace {

const char* const kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

class LogonStartFixture : public ::testing::Test {
protected:
    LogonStartFixture()
        : Name("UlmetaTest-" + std::to_string(GetCurrentProcessId())), Entry(plat::CreateSystemLogonStart(Name)) {}
    ~LogonStartFixture() override { RegDeleteKeyValueA(HKEY_CURRENT_USER, kRunKey, Name.c_str()); }

    // The raw value as the shell would read it at logon.
    bool Raw(DWORD& type, std::string& data) {
        char buffer[1024] = {};
        DWORD length = sizeof buffer;
        const LONG result =
            RegGetValueA(HKEY_CURRENT_USER, kRunKey, Name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &type, buffer, &length);
        data.assign(buffer, length);
        return result == ERROR_SUCCESS;
    }

    std::string Name;
    std::unique_ptr<plat::ILogonStart> Entry;
};

TEST_F(LogonStartFixture, WritesReadsAndRemovesTheRunValue) {
    ASSERT_NE(nullptr, Entry);
    std::string command = "unchanged";
    EXPECT_FALSE(Entry->Read(command));
    EXPECT_EQ("unchanged", command);
    EXPECT_TRUE(Entry->Remove());  // nothing there: still gone afterwards

    const std::string quoted = "\"C:\\Program Files\\Some Where\\Ulmeta.exe\"";
    ASSERT_TRUE(Entry->Write(quoted));
    DWORD type = 0;
    std::string data;
    ASSERT_TRUE(Raw(type, data));
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
    EXPECT_EQ(quoted + std::string(1, '\0'), data);
    ASSERT_TRUE(Entry->Read(command));
    EXPECT_EQ(quoted, command);

    ASSERT_TRUE(Entry->Remove());
    EXPECT_FALSE(Raw(type, data));
    EXPECT_FALSE(Entry->Read(command));
}

TEST_F(LogonStartFixture, AValueThatIsNoTextReadsAsNoEntry) {
    const DWORD number = 7;
    ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueA(HKEY_CURRENT_USER, kRunKey, Name.c_str(), REG_DWORD, &number, sizeof number));
    std::string command;
    EXPECT_FALSE(Entry->Read(command));
    EXPECT_TRUE(Entry->Remove());
    DWORD type = 0;
    std::string data;
    EXPECT_FALSE(Raw(type, data));
}

TEST(LogonStart, RunningProgramPathIsThisExe) {
    const std::string path = plat::RunningProgramPath();
    ASSERT_GT(path.size(), 4u);
    EXPECT_EQ(".exe", path.substr(path.size() - 4));
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(path.c_str()));
}

}  // namespace

#else
#include <unistd.h>

TEST(LogonStart, NativeProgramKeepsNoEntryOfItsOwn) {
    EXPECT_EQ(nullptr, plat::CreateSystemLogonStart());
}

TEST(LogonStart, RunningProgramPathIsThisExecutable) {
    const std::string path = plat::RunningProgramPath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ('/', path[0]);
    EXPECT_EQ(0, access(path.c_str(), X_OK)) << path;
    EXPECT_NE(std::string::npos, path.find("platform_tests")) << path;
}
#endif
