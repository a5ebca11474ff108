// tests/app/DataFolderTest.cpp — where the accounts file is loaded from and saved to.
#include <gtest/gtest.h>

#include "app/AccountsFile.h"
#include "app/DataFolder.h"
#include "support/MemorySettings.h"
#include "support/ScratchDir.h"

namespace {

TEST(DataFolder, ChoiceByWhereTheFileIsAndWhetherTheProgramDirIsWritable) {
    struct Case {
        bool FileInUserDir, ProgramWritable;
        bool LoadFromUser, SaveToUser;
    };
    const Case cases[] = {
        {false, true, false, false},  // the usual installation: everything beside the program
        {false, false, false, true},  // read-only installation: load its file, save to the user's
        {true, false, true, true},    // ... and from then on the user's folder holds the data
        {true, true, true, true},     // a user file is never left behind for a stale one
    };
    for (const Case& c : cases) {
        CScratchDir dir;
        const std::string program = dir.Sub("program", true);
        const std::string user = dir.Sub("user", true);
        if (c.FileInUserDir) {
            ASSERT_TRUE(WriteBytes(user + "Ulmeta.dat", "x"));
        }
        const CDataFolders folders = ChooseDataFolders(program, user, c.ProgramWritable);
        SCOPED_TRACE(std::to_string(c.FileInUserDir) + std::to_string(c.ProgramWritable));
        EXPECT_EQ(c.LoadFromUser ? user : program, folders.LoadDir);
        EXPECT_EQ(c.SaveToUser ? user : program, folders.SaveDir);
    }
    // Without a user folder everything stays beside the program.
    const CDataFolders none = ChooseDataFolders("prog/", "", false);
    EXPECT_EQ("prog/", none.LoadDir);
    EXPECT_EQ("prog/", none.SaveDir);
}

TEST(DataFolder, ReadOnlyInstallationKeepsItsAccountsAndItsChanges) {
    CScratchDir dir;
    const std::string program = dir.Sub("program", true);
    const std::string user = dir.Sub("user/Orvex/Ulmeta", false) + "/";  // not there yet
    CAccount installed;
    installed.UserName = "installed";
    ASSERT_TRUE(WriteBytes(program + "Ulmeta.dat", EncodeAccountsFile(SettingsRecord(), {installed})));

    CMemorySettings backend;
    CSettingsStore store(backend);
    {
        CAccountsFile file(store, ChooseDataFolders(program, user, false));
        CSettings settings;
        std::vector<CAccount> accounts;
        file.LoadSettings(settings, accounts);
        ASSERT_EQ(1u, accounts.size());
        accounts.push_back(CAccount());
        accounts.back().UserName = "added";
        EXPECT_TRUE(file.SaveSettings(settings, accounts));
    }
    CAccountsFile next(store, ChooseDataFolders(program, user, false));
    EXPECT_EQ(user, next.Folders().LoadDir);
    CSettings settings;
    std::vector<CAccount> accounts;
    next.LoadSettings(settings, accounts);
    ASSERT_EQ(2u, accounts.size());
    EXPECT_EQ("added", accounts[1].UserName);
}

}  // namespace
