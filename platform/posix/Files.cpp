// platform/posix/Files.cpp — the file operations on POSIX: /proc/self/exe, XDG folders, fsync
// before rename and of the directory after it. Any thread.
#include "platform/Files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace plat {
namespace {

std::string ParentDir(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The rename itself is only durable once the directory that holds the name is flushed.
void SyncDir(const std::string& dir) {
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::string ProgramDir() {
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return std::string();
    return ParentDir(std::string(buffer, static_cast<size_t>(n)));
}

std::string UserDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/ulmeta/";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/share/ulmeta/";
    return std::string();
}

bool KeepsDataBesideProgram() { return false; }

bool EnsureDirectory(const std::string& dir) {
    if (dir.empty()) return true;
    struct stat st {};
    // Nearly always there already: one stat and no mkdir.
    if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    // Missing: its parent first (only the missing ones are made), then itself.
    std::string path = dir;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !EnsureDirectory(path.substr(0, slash))) return false;
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsDirectoryWritable(const std::string& dir) {
    const std::string probe = dir + ".ulmeta-probe-" + std::to_string(::getpid());
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return ::unlink(probe.c_str()) == 0;
}

bool PathExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool WriteFileDurably(const std::string& path, const std::string& bytes) {
    // Always a new file: a stale one left by an interrupted save keeps its mode and owner when
    // truncated (and a link there would be followed), so it goes first, and O_EXCL refuses
    // whatever takes its place meanwhile.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return false;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, bytes.data(), bytes.size());
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    return ok;
}

bool ReplaceFileAtomically(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return false;
    SyncDir(ParentDir(to));
    return true;
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
    // link() refuses an existing target but not directories; a check first and rename then is
    // good enough for names that carry a time stamp.
    if (PathExists(to)) return false;
    if (::rename(from.c_str(), to.c_str()) != 0) return false;
    SyncDir(ParentDir(to));
    return true;
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool AppendText(const std::string& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool ok = WriteAll(fd, text.data(), text.size());
    return ::close(fd) == 0 && ok;
}

CInputFile::~CInputFile() { Close(); }

CInputFile::EOpen CInputFile::Open(const std::string& path) {
    Close();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return (errno == ENOENT || errno == ENOTDIR) ? kMissing : kFailed;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return kFailed;
    }
    Handle = fd;
    return kOpened;
}

size_t CInputFile::Read(void* buffer, size_t size) {
    if (Handle < 0) return 0;
    char* out = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(static_cast<int>(Handle), out + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

void CInputFile::Close() {
    if (Handle >= 0) ::close(static_cast<int>(Handle));
    Handle = -1;
}

}  // namespace plat
