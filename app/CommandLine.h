// app/CommandLine.h — the reading of the program's command line into the start-up flags.
// Pure functions; used by the UI thread before the main window exists.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct CCommandLine {
    bool QuickMode = false;  // the argument contains "quick" (also true for "quickoff")
    bool QuickOff = false;   // the argument contains "quickoff"
    int32_t StartDelay = 0;  // seconds after "delay="; 0 without it
};

// Splits a raw command line (without the program name) the usual way: blanks and tabs separate,
// double quotes group and are dropped.
std::vector<std::string> SplitCommandLine(const std::string& line);

// The first argument that does not begin with "/" or "-"; the empty text when there is none.
std::string ChooseArgument(const std::vector<std::string>& arguments);

// Reads one argument in any letter case: "quick", "quickoff" and "delay=<number>" anywhere in it.
// The number is the text after the first "delay=", trimmed, read as atoi reads it (digits up to
// the first other character; letters give 0), saturated to the 32-bit range.
CCommandLine ReadCommandArgument(const std::string& argument);

// ChooseArgument + ReadCommandArgument over already separated arguments (argv without argv[0]).
CCommandLine ReadCommandLine(const std::vector<std::string>& arguments);

// What the native program's arguments ask for, besides the setup commands (checked first). The
// Windows program reads any command line; the native one refuses a word it does not know rather
// than start checking the network for it.
enum class ENativeRequest {
    kRun,     // no argument, or one the Windows reading understands ("quick", "quickoff", "delay=N")
    kExport,  // "export"
    kHelp,    // "--help" or "-h": the usage on standard output, status 0
    kUnknown, // anything else: the usage on standard error, status 2
};
ENativeRequest ReadNativeRequest(const std::vector<std::string>& arguments);

// The native program's usage, one line per form, each ending in "\n".
std::string NativeUsage();
