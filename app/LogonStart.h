// app/LogonStart.h — keeps the system's logon entry in line with the "RunAtLogon" option: the
// entry starts the running program by its quoted path, so a program that was moved or upgraded
// into another folder fixes its entry at its next start. UI thread.
#pragma once
#include <string>

#include "platform/LogonStart.h"

enum class ELogonStartChange {
    kNone,     // the entry was already as wanted
    kWritten,  // the entry was written (new, or it started another command)
    kRemoved,  // the entry was removed
    kFailed,   // the entry could not be written or removed (or the program's path is unknown)
};

// The command the entry holds for a program at programPath: the path in double quotes.
std::string LogonStartCommand(const std::string& programPath);

// wanted: the entry holds LogonStartCommand(programPath), written only when it holds anything
// else or nothing; not wanted: an entry that exists is removed.
ELogonStartChange ApplyRunAtLogon(plat::ILogonStart& entry, bool wanted, const std::string& programPath);

// The event-log line for a change, empty for kNone.
std::string LogonStartLogLine(ELogonStartChange change);
