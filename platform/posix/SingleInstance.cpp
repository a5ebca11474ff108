// platform/posix/SingleInstance.cpp — the per-user lock file of the native program. UI thread.
#include "platform/SingleInstance.h"

#include "platform/Files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>

namespace plat {

std::string CInstanceLock::LockPath(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/') return std::string(runtime) + "/" + name + ".lock";
    const std::string data = UserDataDir();
    if (!data.empty()) return data + name + ".lock";
    return "/tmp/" + name + "-" + std::to_string(static_cast<long>(getuid())) + ".lock";
}

bool CInstanceLock::Acquire(const std::string& name) {
    if (Held) return true;
    const std::string path = LockPath(name);
    const auto slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0) EnsureDirectory(path.substr(0, slash));  // owner-only: the lock is the user's own
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // flock belongs to this open file: a second open, in this or another process, cannot take it
    // while we hold it, and the system drops it when the process ends, however it ends.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    Handle = fd;
    Held = true;
    return true;
}

CInstanceLock::~CInstanceLock() {
    if (Held) close(static_cast<int>(Handle));
}

bool RaiseRunningCopy(unsigned) {
    return false;
}

}  // namespace plat
