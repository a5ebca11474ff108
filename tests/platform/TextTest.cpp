// tests/platform/TextTest.cpp — upper-casing of 8-bit texts on this system.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "platform/Text.h"

namespace {
#ifdef _WIN32
// On Windows bytes of 128 and above follow the ANSI code page, whatever it is.
constexpr bool kHighBytesFollowCodePage = true;
#else
constexpr bool kHighBytesFollowCodePage = false;
#endif
}  // namespace

TEST(UpperAnsi, AsciiLettersAlwaysUpperCasedLengthKept) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::string upper = plat::UpperAnsi(all);
    ASSERT_EQ(all.size(), upper.size());
    for (int b = 0; b < 128; ++b) {
        const char expected = (b >= 'a' && b <= 'z') ? static_cast<char>(b - 'a' + 'A') : static_cast<char>(b);
        EXPECT_EQ(expected, upper[b]) << "byte " << b;
    }
    if (!kHighBytesFollowCodePage) {
        for (int b = 128; b < 256; ++b) EXPECT_EQ(all[b], upper[b]) << "byte " << b;
    }
}

TEST(UpperAnsi, Texts) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"status=0", "STATUS=0"},
        {"Response_Code=101", "RESPONSE_CODE=101"},
        {"", ""},
        {std::string("a\0b", 3), std::string("A\0B", 3)},
    };
    for (const auto& c : cases) EXPECT_EQ(c.out, plat::UpperAnsi(c.in));
    // A long text goes through whole.
    std::string longText(100000, 'q');
    EXPECT_EQ(std::string(100000, 'Q'), plat::UpperAnsi(longText));
}
