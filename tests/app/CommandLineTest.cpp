// tests/app/CommandLineTest.cpp — the command-line readings.
#include <gtest/gtest.h>

#include "app/CommandLine.h"

namespace {

struct CReadingCase {
    const char* Line;  // the raw command line after the program name
    bool Quick;
    bool QuickOff;
    int32_t Delay;
};

const CReadingCase kReadingCases[] = {
    {"", false, false, 0},
    {"quick", true, false, 0},
    {"QUICK", true, false, 0},              // any letter case
    {"QuickOff", true, true, 0},            // quickoff implies quick
    {"delay=30", false, false, 30},
    {"DELAY=30", false, false, 30},
    {"delay= 30", false, false, 0},         // unquoted, the number is a second argument
    {"\"delay= 45 \"", false, false, 45},   // quoted blanks around the number are trimmed
    {"delay=abc", false, false, 0},         // letters give 0
    {"delay=12abc", false, false, 12},      // digits up to the first other character
    {"delay=-5", false, false, -5},         // atoi keeps the sign; the timer clamps the period
    {"delay=99999999999", false, false, 2147483647},  // saturated, never overflowed
    {"quickdelay=30", true, false, 30},     // words work together only in one argument
    {"quick delay=30", true, false, 0},     // the second plain argument is ignored
    {"delay=30 quick", false, false, 30},
    {"/s quick", true, false, 0},           // switches are skipped
    {"-x --y QUICKOFF", true, true, 0},
    {"\"quick off\"", true, false, 0},      // a quoted blank keeps one argument: "quick off"
    {"xdelay=7delay=9", false, false, 7},   // the first "delay=" counts
    {"quickoffdelay=5", true, true, 5},
    // The words are found anywhere in the argument, not only at its start.
    {"xquickoff", true, true, 0},
    {"delay=5quickoff", true, true, 5},
    {"nowquick", true, false, 0},
    {"delay=5QUICK", true, false, 5},
    {"quickof", true, false, 0},            // "quickoff" must be whole
};

}  // namespace

TEST(CommandLine, ReadingsOfTheFirstPlainArgument) {
    for (const auto& c : kReadingCases) {
        const CCommandLine flags = ReadCommandLine(SplitCommandLine(c.Line));
        EXPECT_EQ(c.Quick, flags.QuickMode) << "line '" << c.Line << "'";
        EXPECT_EQ(c.QuickOff, flags.QuickOff) << "line '" << c.Line << "'";
        EXPECT_EQ(c.Delay, flags.StartDelay) << "line '" << c.Line << "'";
    }
}

TEST(CommandLine, SplitsOnBlanksAndGroupsQuotes) {
    const struct {
        const char* Line;
        std::vector<std::string> Expected;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"a  b\tc", {"a", "b", "c"}},
        {"\"a b\" c", {"a b", "c"}},
        {"x\"y z\"w", {"xy zw"}},
        {"\"\" a", {"", "a"}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.Expected, SplitCommandLine(c.Line)) << "line '" << c.Line << "'";
}

TEST(CommandLine, ChoosesTheFirstArgumentNotStartingWithSlashOrDash) {
    EXPECT_EQ("", ChooseArgument({}));
    EXPECT_EQ("", ChooseArgument({"/a", "-b"}));
    EXPECT_EQ("Quick", ChooseArgument({"/a", "Quick", "delay=3"}));
    EXPECT_EQ("", ChooseArgument({"", "quick"}));  // an empty quoted argument is the argument
}

// The native program starts its checking only for words it knows; a typo or a newer version's
// command is refused, and so is a second word, which the Windows reading would drop unread.
TEST(CommandLine, NativeRequestsRefuseUnknownWords) {
    const struct {
        std::vector<std::string> Arguments;
        ENativeRequest Request;
    } cases[] = {
        {{}, ENativeRequest::kRun},
        {{"quick"}, ENativeRequest::kRun},
        {{"QuickOff"}, ENativeRequest::kRun},
        {{"delay=30"}, ENativeRequest::kRun},
        {{"quickdelay=5"}, ENativeRequest::kRun},
        {{"export"}, ENativeRequest::kExport},
        {{"--help"}, ENativeRequest::kHelp},
        {{"-h"}, ENativeRequest::kHelp},
        {{"providers"}, ENativeRequest::kUnknown},
        {{"qiuck"}, ENativeRequest::kUnknown},
        {{"delay"}, ENativeRequest::kUnknown},
        {{"Export"}, ENativeRequest::kUnknown},
        {{""}, ENativeRequest::kUnknown},
        {{"--version"}, ENativeRequest::kUnknown},
        {{"-quick"}, ENativeRequest::kUnknown},
        {{"/quick"}, ENativeRequest::kUnknown},
        {{"help"}, ENativeRequest::kUnknown},
        {{"quick", "delay=5"}, ENativeRequest::kUnknown},
        {{"quick", "--help"}, ENativeRequest::kUnknown},
        {{"export", "now"}, ENativeRequest::kUnknown},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const std::string& a : c.Arguments) line += "[" + a + "]";
        EXPECT_EQ(static_cast<int>(c.Request), static_cast<int>(ReadNativeRequest(c.Arguments))) << line;
    }
}

TEST(CommandLine, NativeUsageNamesEveryCommand) {
    const std::string usage = NativeUsage();
    ASSERT_EQ(0u, usage.find("usage: ulmeta "));
    ASSERT_EQ('\n', usage.back());
    for (const char* word : {"quick", "quickoff", "delay=", "export", "account list", "add FIELD=VALUE",
                             "edit ROW", "delete ROW", "options", "option NAME=VALUE", "test-mail", "--help"})
        EXPECT_NE(std::string::npos, usage.find(word)) << word;
}
