// tests/app/MainWindowTextsTest.cpp — the tool tips the window shows come from the string table of
// res/Ulmeta.rc; the logic names them by ETip. Both must say the same words.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "app/MainView.h"
#include "engine/ServerNames.h"

namespace {

// Reads the file in binary mode below ULMETA_SOURCE_DIR; a file that cannot be opened gives an
// empty string, so the checks fail on counts instead of throwing.
std::string ReadSource(const std::string& relative) {
    std::ifstream in(std::string(ULMETA_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The string table of the resource script: name -> text.
std::map<std::string, std::string> StringTable() {
    const std::string script = ReadSource("res/Ulmeta.rc");
    const size_t start = script.find("STRINGTABLE");
    // The table ends at the first line starting with END after STRINGTABLE; with no STRINGTABLE,
    // start is npos, the search from npos also gives npos, and an empty table comes back.
    const size_t end = script.find("\nEND", start);
    std::map<std::string, std::string> table;
    if (start == std::string::npos || end == std::string::npos) return table;
    const std::string body = script.substr(start, end - start);
    // Takes a name of capitals and underscores, then blanks, then a quoted text with no quote
    // inside; e.g. IDS_TIP_HIDE "Hide" maps IDS_TIP_HIDE to Hide, and a repeated name keeps its
    // last text.
    const std::regex entry("(IDS_[A-Z_]+)[ \\t]+\"([^\"]*)\"");
    for (std::sregex_iterator it(body.begin(), body.end(), entry), last; it != last; ++it)
        table[(*it)[1]] = (*it)[2];
    return table;
}

TEST(MainWindowTexts, TipsOfTheStringTableAreTheLogicsWords) {
    const std::map<std::string, std::string> table = StringTable();
    // Seven entries, one per case below, so a string added to the table without a case fails here.
    ASSERT_EQ(7u, table.size());
    const struct {
        ETip Tip;
        const char* Name;
        // Only kLogo has one: the table text followed by kHomePageUrl.
        std::string Suffix;  // added at run time
    } cases[] = {
        {ETip::kAccountList, "IDS_TIP_ACCOUNTS", ""},
        {ETip::kHide, "IDS_TIP_HIDE", ""},
        {ETip::kUpdateIdle, "IDS_TIP_UPDATE_IDLE", ""},
        {ETip::kUpdateBusy, "IDS_TIP_UPDATE_BUSY", ""},
        {ETip::kExit, "IDS_TIP_EXIT", ""},
        {ETip::kLogo, "IDS_TIP_LOGO", kHomePageUrl},
        {ETip::kOptions, "IDS_TIP_OPTIONS", ""},
    };
    for (const auto& c : cases) {
        // Stops the case before table.at would throw on a missing name.
        ASSERT_TRUE(table.count(c.Name)) << c.Name;
        EXPECT_EQ(TipText(c.Tip), table.at(c.Name) + c.Suffix) << c.Name;
    }
}

TEST(MainWindowTexts, ResourceIdsStayInTheirBlocks) {
    const std::string header = ReadSource("res/resource.h");
    const std::regex define("#define (ID[A-Z]_[A-Z0-9_]+) ([0-9]+)");
    const struct {
        const char* Prefix;
        int Low, High;
    } blocks[] = {
        {"IDM_FILE_", 1201, 1299}, {"IDM_HELP_", 1201, 1299}, {"IDM_POPUP_", 1300, 1399},
        {"IDS_", 1400, 1499},      {"IDI_LOGO", 1500, 1599},
    };
    int seen = 0;
    for (std::sregex_iterator it(header.begin(), header.end(), define), last; it != last; ++it) {
        const std::string name = (*it)[1];
        const int value = std::stoi((*it)[2]);
        for (const auto& block : blocks) {
            // rfind at position 0 is a prefix test; a define matching no prefix is not counted.
            if (name.rfind(block.Prefix, 0) != 0) continue;
            ++seen;
            EXPECT_TRUE(value >= block.Low && value <= block.High) << name << " " << value;
        }
    }
    // In block order: 11 file and help menu ids, 4 popup, 7 strings, 1 logo.
    EXPECT_EQ(11 + 4 + 7 + 1, seen);
}

}  // namespace
