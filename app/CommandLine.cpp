// app/CommandLine.cpp — command-line reading; pure text work, any thread.
#include "app/CommandLine.h"

#include "platform/PlainText.h"

// Each character is read once: a double quote flips the quoted state and is not copied, and a
// blank or tab outside quotes closes the current argument. Runs of blanks add nothing because
// inArgument is already false. Example: a "b c" "" gives three arguments, "a", "b c" and the empty
// one.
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
    // The last argument has no blank after it, so it is pushed here; an unclosed quote keeps the
    // rest of the line, blanks included, in that argument.
    if (inArgument) arguments.push_back(current);
    return arguments;
}

std::string ChooseArgument(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        // An empty argument is not skipped but returned, so the arguments "" and quick choose the
        // empty text, not "quick".
        if (!argument.empty() && (argument[0] == '/' || argument[0] == '-')) continue;
        return argument;
    }
    return std::string();
}

CCommandLine ReadCommandArgument(const std::string& argument) {
    std::string lower = argument;
    // Only ASCII capitals are lowered; other bytes are compared as they are.
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    CCommandLine flags;
    flags.QuickMode = lower.find("quick") != std::string::npos;
    // Both searches run on the same text, so "quickoff" also sets QuickMode because it contains
    // "quick".
    flags.QuickOff = lower.find("quickoff") != std::string::npos;
    // Only the first "delay=" counts. Example: "Delay=30" is lowered to "delay=30", the text after
    // the six letters is "30", and StartDelay becomes 30.
    const std::string::size_type delay = lower.find("delay=");
    if (delay != std::string::npos) {
        // The atoi reading skips the blanks before the number and stops at those after it.
        flags.StartDelay = plat::AtoiInt32(lower.substr(delay + 6));
    }
    return flags;
}

CCommandLine ReadCommandLine(const std::vector<std::string>& arguments) {
    return ReadCommandArgument(ChooseArgument(arguments));
}

ENativeRequest ReadNativeRequest(const std::vector<std::string>& arguments) {
    // The checks run in order: no argument runs; more than one is refused; "--help", "-h" and
    // "export" must match exactly, in this case.
    if (arguments.empty()) return ENativeRequest::kRun;
    if (arguments.size() > 1) return ENativeRequest::kUnknown;
    const std::string& word = arguments[0];
    if (word == "--help" || word == "-h") return ENativeRequest::kHelp;
    if (word == "export") return ENativeRequest::kExport;
    // A word the Windows reading skips ("-x", "/x") or finds nothing in is none of the program's.
    if (ChooseArgument(arguments).empty()) return ENativeRequest::kUnknown;
    // Example: "QUICK" and "Delay=5" run, while "foo" finds neither word and is refused.
    std::string lower = word;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (lower.find("quick") == std::string::npos && lower.find("delay=") == std::string::npos)
        return ENativeRequest::kUnknown;
    return ENativeRequest::kRun;
}

std::string NativeUsage() {
    return "usage: ulmeta [quick | quickoff | delay=SECONDS]\n"
           "       ulmeta export\n"
           "       ulmeta account list | add FIELD=VALUE... | edit ROW FIELD=VALUE... | delete ROW\n"
           "       ulmeta options | option NAME=VALUE...\n"
           "       ulmeta test-mail [SMTPServer=HOST] [Email=ADDRESS]\n"
           "       ulmeta --help\n";
}
