// tests/platform/PlainTextTest.cpp — the shared text helpers: the blank test and atoi's reading.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "platform/PlainText.h"

TEST(IsBlank, ExactlyTheCLocaleWhiteSpace) {
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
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
