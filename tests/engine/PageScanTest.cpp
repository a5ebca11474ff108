// tests/engine/PageScanTest.cpp — the dotted-quad scanner: odd inputs as a table, the stored form,
// and a randomized run against a plain reading of the same rules.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/IpText.h"
#include "engine/PageScan.h"

namespace {

using Found = std::vector<std::string>;

struct ScanCase {
    const char* Name;
    std::string Page;
    Found Expected;
};

const ScanCase kScanCases[] = {
    {"between a label and a tag", "Current IP Address: 10.1.2.3</body>", {"10.1.2.3"}},
    {"address at the very start", "10.1.2.3 is yours", {"10.1.2.3"}},
    {"address that ends the page", "IP=192.168.100.200", {"192.168.100.200"}},
    {"eight groups give two addresses", "1.2.3.4.5.6.7.8", {"1.2.3.4", "5.6.7.8"}},
    {"long first group at the end of a page", "12345.1.2.3", {"5.1.2.3"}},
    {"three groups only", "1.2.3", {}},
    {"three groups and a blank", "1.2.3 ", {}},
    {"duplicates are kept in page order", "a 9.9.9.9 b 1.1.1.1 c 9.9.9.9 d", {"9.9.9.9", "1.1.1.1", "9.9.9.9"}},
    {"octet above 255 is scanned but refused", "x 256.1.1.1 y 1.1.1.256 z", {}},
    {"the address 0.0.0.0 is no address", "0.0.0.0 ", {}},
    {"a four-digit last group drops the candidate", "1.2.3.4567 ", {}},
    {"a four-digit middle group drops the candidate", "1.2345.3.4 ", {}},
    {"two dots in a row", "1..2.3.4 ", {}},
    {"two dots in a row after the third group", "1.2.3..4 ", {}},
    {"a fourth dot closes the candidate", "1.2.3.4.", {"1.2.3.4"}},
    {"a trailing dot after an address and text", "IP 1.2.3.4. Done", {"1.2.3.4"}},
    {"leading zeros are read as decimal", "010.001.002.003 ", {"010.001.002.003"}},
    {"a high byte ends the candidate", "1.2.3.4\xE9", {"1.2.3.4"}},
    {"a NUL byte ends the candidate", std::string("1.2.3.4\0rest", 12), {"1.2.3.4"}},
    {"fifteen characters, the longest candidate", "001.002.003.004 ", {"001.002.003.004"}},
    {"version numbers next to an address", "v1.2 and 1.2.3.4 ", {"1.2.3.4"}},
    {"the digit that ends a long group starts nothing", "1234.5.6.7.8 ", {"5.6.7.8"}},
    {"empty page", "", {}},
    {"only dots and digits too short", "1.2.3.", {}},
};

TEST(PageScan, OddInputs) {
    for (const ScanCase& c : kScanCases) EXPECT_EQ(c.Expected, ScanPageAddresses(c.Page)) << c.Name;
}

TEST(PageScan, StoresTheListAndReplacesTheOldOne) {
    CEngineState state;
    state.FoundAddresses = {"stale"};
    EXPECT_EQ(2, ScanPageAddresses(state, "<b>10.0.0.1</b> and <i>10.0.0.2</i>"));
    EXPECT_EQ((Found{"10.0.0.1", "10.0.0.2"}), state.FoundAddresses);
    EXPECT_EQ(0, ScanPageAddresses(state, "nothing here"));
    EXPECT_TRUE(state.FoundAddresses.empty());
}

// Every kept text is a dotted quad of the page, in page order, without overlaps, that
// ParseDottedQuad accepts; and a page made of well-separated addresses gives exactly those.
TEST(PageScan, RandomPagesKeepOnlyValidQuadsInOrder) {
    std::mt19937 random(20240611);  // fixed seed: a failure can be replayed
    const std::string alphabet = "0123456789....  ab<>\x80\xff";
    for (int round = 0; round < 3000; ++round) {
        std::string page;
        const int length = static_cast<int>(random() % 60);
        for (int k = 0; k < length; ++k) page += alphabet[random() % alphabet.size()];
        size_t searchFrom = 0;
        for (const std::string& text : ScanPageAddresses(page)) {
            ASSERT_NE(0u, ParseDottedQuad(text)) << "page '" << page << "' gave '" << text << "'";
            const size_t at = page.find(text, searchFrom);
            ASSERT_NE(std::string::npos, at) << "page '" << page << "' gave '" << text << "' out of order";
            searchFrom = at + text.size();
        }
    }
    for (int round = 0; round < 500; ++round) {
        std::string page;
        Found expected;
        const int count = static_cast<int>(random() % 6);
        for (int k = 0; k < count; ++k) {
            uint32_t address = static_cast<uint32_t>(random());
            if (address == 0) address = 1;
            const std::string text = IpToText(address);
            page += " <td>" + text + "</td> ";
            expected.push_back(text);
        }
        EXPECT_EQ(expected, ScanPageAddresses(page)) << "page '" << page << "'";
    }
}

}  // namespace
