// platform/LogonStart.h — ILogonStart: the per-user entry that starts a program when its user logs
// on. On Windows a value of HKCU "Software\Microsoft\Windows\CurrentVersion\Run" holding the
// command line; POSIX has no such entry here (a native user enables the systemd user unit).
// UI thread.
#pragma once
#include <memory>
#include <string>

namespace plat {

// The Run key's value the program owns.
extern const char* const kLogonStartValueName;  // "Ulmeta"

class ILogonStart {
public:
    virtual ~ILogonStart() = default;
    // The stored command line; false when there is none (or it cannot be read).
    virtual bool Read(std::string& command) = 0;
    // Stores command; false when it could not be stored.
    virtual bool Write(const std::string& command) = 0;
    // Removes the entry; true when it is gone afterwards (also when there was none).
    virtual bool Remove() = 0;
};

// The system's entry under valueName (Windows: HKCU ...\CurrentVersion\Run); nullptr where the
// system keeps none.
std::unique_ptr<ILogonStart> CreateSystemLogonStart(const std::string& valueName = kLogonStartValueName);

// The full path of the running program's executable; empty when it cannot be obtained.
std::string RunningProgramPath();

}  // namespace plat
