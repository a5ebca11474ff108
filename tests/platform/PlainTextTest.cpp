// tests/platform/PlainTextTest.cpp — the shared text helpers: blanks, atoi's reading, hex digits,
// replacing.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "platform/PlainText.h"

TEST(IsBlank, ExactlyTheCLocaleWhiteSpace) {
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        // Only bytes below 128 may count, so high bytes are never blanks whatever the locale. In
        // the C locale the blanks are space, \t, \n, \v, \f and \r.
        const bool expected = b < 128 && std::isspace(b) != 0;
        EXPECT_EQ(expected, plat::IsBlank(c)) << "byte " << b;
    }
}

TEST(AtoiPrefix, ReadsLikeAtoiAndSaturates) {
    const struct {
        std::string text;
        long long value;
    } cases[] = {
        {"42", 42},
        {"  -7x", -7},
        {"\t\n\v\f\r 8", 8},
        {"+3", 3},
        {"", 0},
        {"x1", 0},
        {"- 5", 0},
        {"12 34", 12},
        {"99999999999999999999999", 9223372036854775807LL},
        {"-99999999999999999999999", -9223372036854775807LL},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value, plat::AtoiPrefix(c.text)) << c.text;
}

TEST(TrimBlanks, CutsTheBlanksAtBothEndsOnly) {
    const struct {
        std::string text, trimmed;
    } cases[] = {
        {"", ""},
        {" \t\r\n\v\f", ""},
        {"a", "a"},
        {"  a b  ", "a b"},
        {"\tmail.example.com\r\n", "mail.example.com"},
        {std::string("\0x\0", 3), std::string("\0x\0", 3)},  // NUL is no blank
    };
    for (const auto& c : cases) EXPECT_EQ(c.trimmed, plat::TrimBlanks(c.text)) << c.text;
}

TEST(AtoiInt32, ClampsTheReadingToThirtyTwoBits) {
    const struct {
        std::string text;
        int32_t value;
    } cases[] = {
        {"250 OK", 250},
        {" 354 go ahead", 354},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"-2147483649", -2147483647 - 1},
        {"99999999999999999999999", 2147483647},
        {"x", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value, plat::AtoiInt32(c.text)) << c.text;
}

TEST(HexDigits, BothWaysForEveryValue) {
    const std::string upper = "0123456789ABCDEF";
    const std::string lower = "0123456789abcdef";
    for (unsigned v = 0; v < 16; ++v) {
        EXPECT_EQ(upper[v], plat::HexDigit(v));
        // Adding 16 * 7 = 112 only changes the high bits. For example, 15 + 112 = 127 = 0x7F,
        // whose low four bits still give 'F'.
        EXPECT_EQ(upper[v], plat::HexDigit(v + 16 * 7)) << "only the low four bits count";
        EXPECT_EQ(static_cast<int>(v), plat::HexValue(upper[v]));
        EXPECT_EQ(static_cast<int>(v), plat::HexValue(lower[v]));
    }
    // Any byte that is not one of the 22 hex digit characters must give -1.
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        if (upper.find(c) == std::string::npos && lower.find(c) == std::string::npos) {
            EXPECT_EQ(-1, plat::HexValue(c)) << "byte " << b;
        }
    }
}

TEST(ReplaceAll, EveryOccurrenceLeftToRightNeverInsideWhatWasInserted) {
    const struct {
        std::string text, what, with, result;
    } cases[] = {
        {"a%IP%b%IP%", "%IP%", "1.2.3.4", "a1.2.3.4b1.2.3.4"},
        {"%VER%", "%VER%", "%VER%%VER%", "%VER%%VER%"},  // the inserted text is not searched again
        {"aaa", "aa", "b", "ba"},
        {"none here", "%X%", "y", "none here"},
        {"%X%", "%X%", "", ""},
        {"", "%X%", "y", ""},
        {"abc", "", "y", "abc"},  // nothing to look for: unchanged, no endless loop
    };
    for (const auto& c : cases) EXPECT_EQ(c.result, plat::ReplaceAll(c.text, c.what, c.with)) << c.text << " / " << c.what;
}

TEST(OneLine, EveryLineBreakBecomesABlank) {
    const struct {
        std::string Text, Line;
    } cases[] = {
        {"one line", "one line"},
        {"a\r\nb", "a  b"},
        {"bare\nLF", "bare LF"},
        {"bare\rCR", "bare CR"},
        {"\r\n\r\n", "    "},
        {"tab\tstays", "tab\tstays"},
        {std::string("nul\0kept", 8), std::string("nul\0kept", 8)},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.Line, plat::OneLine(c.Text)) << c.Text;
}
