// tests/platform/SingleInstanceTest.cpp — the single-instance lock, the dial-up probe and module
// versions on the system the tests run on (natively, and under Wine for the Win32 side).
#include <gtest/gtest.h>

#include <string>

#include "platform/DialUp.h"
#include "platform/ModuleVersion.h"
#include "platform/SingleInstance.h"

#ifdef _WIN32
#include <windows.h>
#include <process.h>
#define ULMETA_TEST_PID _getpid()
#else
#include <unistd.h>
#define ULMETA_TEST_PID getpid()
#endif

namespace {

// A name of this test process's own, so a running copy of the program is never disturbed.
std::string TestLockName() {
    return "ULMETA-TEST-" + std::to_string(static_cast<long>(ULMETA_TEST_PID));
}

}  // namespace

TEST(SingleInstance, SecondHolderIsRefusedUntilTheFirstLetsGo) {
    const std::string name = TestLockName();
    {
        plat::CInstanceLock first;
        ASSERT_TRUE(first.Acquire(name));
        EXPECT_TRUE(first.Acquire(name)) << "taking a held lock again is harmless";
        plat::CInstanceLock second;
        EXPECT_FALSE(second.Acquire(name)) << "a second copy must see the first";
        plat::CInstanceLock other;
        EXPECT_TRUE(other.Acquire(name + "-other")) << "another name is another lock";
    }
    plat::CInstanceLock again;
    EXPECT_TRUE(again.Acquire(name)) << "the lock is free once its holder ends";
}

#ifdef _WIN32
// A name already taken by an object of another kind makes CreateMutexA fail with
// ERROR_INVALID_HANDLE: that is no other copy, so the program goes on as the only one and says why.
TEST(SingleInstance, FailureOtherThanAnotherCopyLetsThisCopyRun) {
    const std::string name = TestLockName() + "-event";
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, name.c_str());
    ASSERT_NE(nullptr, event);
    plat::CInstanceLock lock;
    EXPECT_TRUE(lock.Acquire(name));
    EXPECT_NE(std::string::npos, lock.Problem().find("(error 6)")) << lock.Problem();
    plat::CInstanceLock plain;
    EXPECT_TRUE(plain.Acquire(TestLockName() + "-plain"));
    EXPECT_EQ("", plain.Problem());
    CloseHandle(event);
}
#endif

#ifndef _WIN32
TEST(SingleInstance, LockFileLivesInTheUsersRuntimeFolder) {
    EXPECT_EQ("/x/y.lock", plat::CInstanceLock::LockPath("/x/y.lock"));
    const std::string path = plat::CInstanceLock::LockPath("ulmeta");
    EXPECT_NE(std::string::npos, path.find("ulmeta")) << path;
    EXPECT_EQ('/', path[0]) << path;
}
#endif

TEST(DialUp, ProbeAnswersWithinItsRange) {
    const int state = plat::GetDialUpState();
#ifdef _WIN32
    // Wine's remote-access library has no connections; a real system may have one.
    EXPECT_TRUE(state == 0 || state == 1) << "probe result " << state;
#else
    EXPECT_EQ(plat::kDialUpNoLibrary, state);
#endif
}

TEST(ModuleVersion, ParsesDottedVersions) {
    const struct {
        const char* Text;
        const char* Dotted;
    } cases[] = {
        {"1.2.2.1", "1.2.2.1"},
        {"5.1.2600.5512", "5.1.2600.5512"},
        {"1.2", "1.2.0.0"},
        {"", "0.0.0.0"},
        {"x.1", "0.0.0.0"},
        {"70000.1.1.1", "0.1.1.1"},  // a part is 16 bits
    };
    for (const auto& c : cases) EXPECT_EQ(c.Dotted, plat::ParseVersion(c.Text).Dotted()) << c.Text;
}

TEST(ModuleVersion, LibrariesAsLoaded) {
    EXPECT_EQ("0.0.0.0", plat::LoadedModuleVersion("no-such-library.dll").Dotted());
#ifdef _WIN32
    // kernel32 is loaded into every process and carries a version resource.
    EXPECT_NE("0.0.0.0", plat::LoadedModuleVersion("kernel32.dll").Dotted());
#else
    EXPECT_EQ("0.0.0.0", plat::LoadedModuleVersion("ws2_32.dll").Dotted());
    EXPECT_EQ(ULMETA_VERSION_TEXT, plat::OwnProductVersion().Dotted());
#endif
}
