// tests/app/TrayTest.cpp — the tray tip as the notification area keeps it.
#include <gtest/gtest.h>

#include <string>

#include "app/Tray.h"

TEST(TrayTip, KeepsAtMostSixtyThreeCharacters) {
    const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-*/";  // 66
    const struct {
        size_t length;  // of the tip given, a prefix of letters
        size_t kept;
    } cases[] = {{0, 0}, {1, 1}, {62, 62}, {63, 63}, {64, 63}, {66, 63}};
    for (const auto& c : cases) {
        const std::string tip = letters.substr(0, c.length);
        EXPECT_EQ(letters.substr(0, c.kept), TrayTip(tip)) << "a tip of " << c.length << " characters";
    }
    EXPECT_EQ(std::string(63, 'x'), TrayTip(std::string(1000, 'x')));
}

// What a pass's summary makes of the tray: the icon by how many accounts are up to date, the tip
// with the address the system holds (after an offline pass too).
TEST(TrayOfASummary, IconAndTipOfEachSummary) {
    const struct {
        int UpToDate, Accounts;
        bool Offline;
        ETrayState State;
    } cases[] = {
        {0, 0, false, kTrayNoneUpToDate},  // no accounts: none is up to date
        {0, 3, false, kTrayNoneUpToDate},
        {1, 3, false, kTraySomeUpToDate},
        {3, 3, false, kTrayAllUpToDate},
        {2, 2, true, kTrayAllUpToDate},
    };
    for (const auto& c : cases) {
        CPassSummary summary;
        summary.UpToDate = c.UpToDate;
        summary.Accounts = c.Accounts;
        summary.Offline = c.Offline;
        summary.LastIP = 0xCB007107;
        EXPECT_EQ(c.State, TrayStateOf(summary)) << c.UpToDate << " of " << c.Accounts;
        EXPECT_EQ("Orvex Ulmeta. IP:203.0.113.7", TrayTipOf(summary));
    }
}
