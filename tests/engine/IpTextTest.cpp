// tests/engine/IpTextTest.cpp — dotted quads both ways and the cut between markers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/IpText.h"

TEST(IpToText, OctetsFromTheTopByteDown) {
    const struct {
        uint32_t address;
        std::string text;
    } cases[] = {
        {0xC0A80001u, "192.168.0.1"},
        {0u, "0.0.0.0"},
        {0xFFFFFFFFu, "255.255.255.255"},
        {0x01020304u, "1.2.3.4"},
        {0x0A00000Au, "10.0.0.10"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.text, IpToText(c.address));
        EXPECT_EQ(c.address, ParseDottedQuad(c.text)) << c.text;
    }
}

TEST(ParseDottedQuad, OddInputs) {
    const struct {
        std::string text;
        uint32_t address;
    } cases[] = {
        {"10.0.0.1", 0x0A000001u},
        {"  10.0.0.1  ", 0x0A000001u},
        {"\t10.0.0.1\r\n", 0x0A000001u},
        {"255.255.255.255", 0xFFFFFFFFu},
        {"256.1.1.1", 0u},
        {"1.2.3.256", 0u},
        {"1.2.3", 0u},
        {"1.2.3.4.5", 0x01020304u},
        {"1.2.3.4x", 0x01020304u},
        {"4abc.3.2.1", 0x04030201u},
        {"1..2.3", 0x01000203u},
        {"1. 2.3.4", 0x01020304u},
        {"1 .2.3.4", 0x01020304u},
        {"+1.2.3.4", 0x01020304u},
        {"1.2.3.-0", 0x01020300u},
        // A negative field is no octet, although its low eight bits would make one.
        {"-1.2.3.4", 0u},
        {"1.2.3.-1", 0u},
        {"99999999999999999999999.1.1.1", 0u},
        {"4294967297.1.1.1", 0u},
        {"a.b.c.d", 0u},
        {"...", 0u},
        {"", 0u},
        {"   ", 0u},
        {"1,2,3,4", 0u},
        {std::string("1.2\0.3.4", 8), 0x01020304u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.address, ParseDottedQuad(c.text))
            << "'" << c.text << "' gave " << IpToText(ParseDottedQuad(c.text));
}

TEST(TextBetween, Cases) {
    const struct {
        std::string text, start, end, result;
    } cases[] = {
        {"<html><!--IPADDR=1.2.3.4--></html>", "<!--IPADDR=", "-->", "1.2.3.4"},
        {"<!--IPADDR=1.2.3.4", "<!--IPADDR=", "-->", ""},
        {"", "<!--IPADDR=", "-->", ""},
        {"no marker here", "<!--IPADDR=", "-->", ""},
        {"x[a]y[b]", "[", "]", "a"},
        {"|a|b|", "|", "|", "a"},
        {"[]", "[", "]", ""},
        // The end marker is searched from one character after the start: it may overlap the start
        // marker, and then the result is empty.
        {"<!-->", "<!--", "-->", ""},
        {"ab", "ab", "b", ""},
        {"<!--X-->", "<!--", "-->", "X"},
        {"abc]", "", "]", "abc"},
        {"start=", "start=", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, TextBetween(c.text, c.start, c.end)) << c.text << " / " << c.start << " / " << c.end;
}

TEST(IsDecimalDottedQuad, OnlyFourFieldsOfDigitsBelow256) {
    const struct {
        std::string text;
        bool strict;
    } cases[] = {
        {"0.0.0.0", true},
        {" 0.0.0.0\t", true},
        {"000.00.0.000", true},
        {"255.255.255.255", true},
        {"10.0.0.1", true},
        {"256.0.0.0", false},
        {"0.0.0.0000", false},
        {"0.0.0", false},
        {"0.0.0.0.", false},
        {"0.0.0.0.0", false},
        {"0..0.0", false},
        {"...", false},
        {"a.b.c.d", false},
        {"0.0.0.0x", false},
        {"0. 0.0.0", false},
        {"+0.0.0.0", false},
        {"-0.0.0.0", false},
        {"", false},
        {std::string("0.0\0.0.0", 8), false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.strict, IsDecimalDottedQuad(c.text)) << "'" << c.text << "'";
}
