// app/LogonStart.cpp — the logon entry's upkeep. UI thread.
#include "app/LogonStart.h"

std::string LogonStartCommand(const std::string& programPath) {
    return "\"" + programPath + "\"";
}

ELogonStartChange ApplyRunAtLogon(plat::ILogonStart& entry, bool wanted, const std::string& programPath) {
    std::string stored;
    // The entry is read in both cases, so an entry that is absent and not wanted needs no Remove
    // call.
    const bool present = entry.Read(stored);
    if (!wanted) {
        if (!present) return ELogonStartChange::kNone;
        return entry.Remove() ? ELogonStartChange::kRemoved : ELogonStartChange::kFailed;
    }
    // Without a path no command can be built, so an entry that exists is left as it is and the
    // result is kFailed.
    if (programPath.empty()) return ELogonStartChange::kFailed;
    const std::string command = LogonStartCommand(programPath);
    // The texts are compared exactly, so an entry that names the same program in another letter
    // case is written again.
    if (present && stored == command) return ELogonStartChange::kNone;
    return entry.Write(command) ? ELogonStartChange::kWritten : ELogonStartChange::kFailed;
}

std::string LogonStartLogLine(ELogonStartChange change) {
    switch (change) {
    case ELogonStartChange::kWritten: return "Start at logon: on.";
    case ELogonStartChange::kRemoved: return "Start at logon: off.";
    case ELogonStartChange::kFailed: return "Start at logon: the logon entry could not be changed.";
    case ELogonStartChange::kNone: break;
    }
    // kNone gives the empty line, which callers take as nothing to log.
    return std::string();
}
