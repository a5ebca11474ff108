// platform/posix/Secrets.cpp — secrets on POSIX: the owner-only file is the protection.
#include "platform/Secrets.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace plat {

bool SealForUser(const std::string& secret, std::string& sealed) {
    sealed = secret;
    return true;
}

bool UnsealForUser(const std::string& sealed, std::string& secret) {
    secret = sealed;
    return true;
}

bool WriteOwnerOnlyFile(const std::string& path, const std::string& bytes) {
    const std::string temp = path + ".new";
    ::unlink(temp.c_str());
    // O_EXCL: a file or link someone else placed there is never written through.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, 0600) == 0;
    size_t done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<size_t>(n);
    }
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

}  // namespace plat
