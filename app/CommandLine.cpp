// app/CommandLine.cpp — command-line reading; pure text work, any thread.
#include "app/CommandLine.h"

#include <cstdint>
#include <limits>

#include "platform/PlainText.h"

std::vector<std::string> SplitCommandLine(const std::string& line) {
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
            inArgument = true;  // "" is an argument of its own, empty
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inArgument) arguments.push_back(current);
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument) arguments.push_back(current);
    return arguments;
}

std::string ChooseArgument(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        if (!argument.empty() && (argument[0] == '/' || argument[0] == '-')) continue;
        return argument;
    }
    return std::string();
}

CCommandLine ReadCommandArgument(const std::string& argument) {
    std::string lower = argument;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    CCommandLine flags;
    flags.QuickMode = lower.find("quick") != std::string::npos;
    flags.QuickOff = lower.find("quickoff") != std::string::npos;
    const std::string::size_type delay = lower.find("delay=");
    if (delay != std::string::npos) {
        std::string text = lower.substr(delay + 6);
        const auto first = text.find_first_not_of(" \t");
        const auto last = text.find_last_not_of(" \t");
        text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
        // AtoiPrefix saturates where atoi would overflow; the field is 32 bits wide.
        long long value = plat::AtoiPrefix(text);
        if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
        if (value < std::numeric_limits<int32_t>::min()) value = std::numeric_limits<int32_t>::min();
        flags.StartDelay = static_cast<int32_t>(value);
    }
    return flags;
}

CCommandLine ReadCommandLine(const std::vector<std::string>& arguments) {
    return ReadCommandArgument(ChooseArgument(arguments));
}
