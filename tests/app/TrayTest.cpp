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
