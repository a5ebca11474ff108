// tests/app/DataFolderMountTest.cpp — a read-only installation on a real read-only mount. Needs
// root (to mount in a private mount namespace); skipped otherwise. POSIX only: the Windows build
// has no mount namespaces, and file modes do not stop an administrator either.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/AccountsFile.h"
#include "app/DataFolder.h"
#include "platform/Files.h"
#include "support/MemorySettings.h"
#include "support/ScratchDir.h"

namespace {

constexpr int kCannotMount = 77;  // the child could not set the read-only mount up

// Runs in the child, inside its own mount namespace; the exit code names the first failed step.
int RunReadOnlyInstallation(const std::string& program, const std::string& user) {
    if (unshare(CLONE_NEWNS) != 0) return kCannotMount;
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return kCannotMount;
    if (mount(program.c_str(), program.c_str(), nullptr, MS_BIND, nullptr) != 0) return kCannotMount;
    if (mount(nullptr, program.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        return kCannotMount;
    }
    if (plat::IsDirectoryWritable(program)) return 10;
    CMemorySettings backend;
    CSettingsStore store(backend);
    {
        CAccountsFile file(store, ChooseDataFolders(program, user, plat::IsDirectoryWritable(program)));
        if (file.Folders().SaveDir != user) return 11;
        CSettings settings;
        std::vector<CAccount> accounts;
        file.LoadSettings(settings, accounts);
        if (accounts.size() != 1) return 12;
        accounts.push_back(CAccount());
        accounts.back().UserName = "added";
        if (!file.SaveSettings(settings, accounts)) return 13;
    }
    CAccountsFile next(store, ChooseDataFolders(program, user, plat::IsDirectoryWritable(program)));
    CSettings settings;
    std::vector<CAccount> accounts;
    next.LoadSettings(settings, accounts);
    if (accounts.size() != 2 || accounts[1].UserName != "added") return 14;
    return 0;
}

TEST(DataFolderMount, SaveLandsInTheUsersFolderAndIsLoadedNextTime) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a read-only folder";
    CScratchDir dir;
    const std::string program = dir.Sub("program", true);
    const std::string user = dir.Sub("user", false) + "/";
    CAccount installed;
    installed.UserName = "installed";
    const std::string original = EncodeAccountsFile(SettingsRecord(), {installed});
    ASSERT_TRUE(WriteBytes(program + "Ulmeta.dat", original));

    const pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0) _exit(RunReadOnlyInstallation(program, user));
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kCannotMount) GTEST_SKIP() << "no private read-only mount possible here";
    const char* steps[] = {"the mount is writable", "saves do not go to the user's folder",
                           "the installed file did not load", "the save failed",
                           "the next start did not find the change"};
    const int code = WEXITSTATUS(status);
    EXPECT_EQ(0, code) << (code >= 10 && code <= 14 ? steps[code - 10] : "unexpected exit");
    EXPECT_TRUE(ReadBytes(program + "Ulmeta.dat") == original);
    EXPECT_EQ(16u + 416u + 2u * 832u, ReadBytes(user + "Ulmeta.dat").size());
}

}  // namespace
#endif
