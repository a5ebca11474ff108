// platform/posix/LogonStart.cpp — no logon entry of the program's own here: the native program
// starts at logon through its systemd user unit, which the user enables. UI thread.
#include "platform/LogonStart.h"

#include <unistd.h>

#include <vector>

namespace plat {

const char* const kLogonStartValueName = "Ulmeta";

std::unique_ptr<ILogonStart> CreateSystemLogonStart(const std::string&) {
    return nullptr;
}

std::string RunningProgramPath() {
    std::vector<char> buffer(4096);
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) return std::string();
    return std::string(buffer.data(), static_cast<size_t>(n));
}

}  // namespace plat
