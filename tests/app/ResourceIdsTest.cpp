// tests/app/ResourceIdsTest.cpp — the resource ids of the main window stay in their blocks.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

namespace {

// Reads a file under the source tree whole, in binary so line ends stay as stored; a file that
// cannot be opened gives an empty string, which leaves seen at zero and fails the final count.
std::string ReadSource(const std::string& relative) {
    std::ifstream in(std::string(ULMETA_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(MainWindowResources, ResourceIdsStayInTheirBlocks) {
    const std::string header = ReadSource("res/resource.h");
    // Only names with one letter after "ID" and then an underscore match, such as IDM_ and IDI_
    // names, and only plain decimal values.
    const std::regex define("#define (ID[A-Z]_[A-Z0-9_]+) ([0-9]+)");
    const struct {
        const char* Prefix;
        int Low, High;
    } blocks[] = {
        {"IDM_FILE_", 1201, 1299}, {"IDM_HELP_", 1201, 1299}, {"IDM_POPUP_", 1300, 1399},
        {"IDI_LOGO", 1500, 1599},
    };
    int seen = 0;
    for (std::sregex_iterator it(header.begin(), header.end(), define), last; it != last; ++it) {
        const std::string name = (*it)[1];
        const int value = std::stoi((*it)[2]);
        for (const auto& block : blocks) {
            // rfind at position 0 is a prefix test: "IDM_FILE_OPEN" starts with "IDM_FILE_", but
            // "IDM_FILEX" does not.
            if (name.rfind(block.Prefix, 0) != 0) continue;
            ++seen;
            EXPECT_TRUE(value >= block.Low && value <= block.High) << name << " " << value;
        }
    }
    // Adding or removing an id under any of these prefixes changes this count, so it must change
    // with the header.
    EXPECT_EQ(11 + 4 + 1, seen);
}

}  // namespace
