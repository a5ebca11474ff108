// tests/support/PythonSmtpSink.cpp — starting and stopping the Python SMTP server.
#include "support/PythonSmtpSink.h"

#ifdef _WIN32

CPythonSmtpSink::~CPythonSmtpSink() = default;

// Here Start always fails with a reason the test can skip on, and the destructor has nothing to
// stop.
bool CPythonSmtpSink::Start(const std::string&) {
    Reason = "the real SMTP server runs only in the native build";
    return false;
}

#else

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "support/TestPaths.h"

// The child gets this process's environment, PATH included.
extern char** environ;

namespace {

// Every python3 on PATH, in the order a shell would try them. The first is the one a shell runs;
// the later ones serve when it lacks the aiosmtpd module (a private Python before the system's).
std::vector<std::string> FindPythons() {
    // With PATH unset, a fixed pair of directories is searched instead.
    const char* path = std::getenv("PATH");
    const std::string dirs = path ? path : "/usr/bin:/bin";
    std::vector<std::string> found;
    size_t start = 0;
    // "<=" lets a trailing ':' yield a final empty entry, and empty entries mean the current
    // directory: "/a::/b:" tries /a, ., /b and . again.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (dir.empty()) dir = ".";
        const std::string candidate = dir + "/python3";
        // Only executable candidates count; a directory named twice in PATH gives its python3
        // twice.
        if (access(candidate.c_str(), X_OK) == 0) found.push_back(candidate);
        start = end + 1;
    }
    return found;
}
// Python and asyncio start in well under a second; this bounds a broken start.
constexpr int kStartMs = 20000;
constexpr int kStopMs = 5000;

}  // namespace

bool CPythonSmtpSink::Start(const std::string& folder) {
    const std::vector<std::string> pythons = FindPythons();
    if (pythons.empty()) {
        Reason = "python3 is not on PATH";
        return false;
    }
    std::string lacking;
    for (const std::string& python : pythons) {
        bool noModule = false;
        // Only a missing aiosmtpd moves on to the next interpreter; any other failure ends the
        // search with the reason StartWith set.
        if (StartWith(python, folder, noModule)) return true;
        if (!noModule) return false;
        // Stop reaps the child that reported the missing module and closes the pipes StartWith
        // already stored, before the next try reuses those fields.
        Stop();
        lacking += (lacking.empty() ? "" : ", ") + python;
    }
    Reason = "no python3 on PATH has the aiosmtpd module (Debian: python3-aiosmtpd): " + lacking;
    return false;
}

bool CPythonSmtpSink::StartWith(const std::string& python, const std::string& folder, bool& noModule) {
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0) return false;
    if (pipe(fromChild) != 0) {
        close(toChild[0]);
        close(toChild[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdin becomes the read end of toChild and its stdout the write end of fromChild.
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    // The child must not hold the write end of its own stdin pipe, or closing it in Stop would
    // never end the server's input.
    posix_spawn_file_actions_addclose(&actions, toChild[1]);
    posix_spawn_file_actions_addclose(&actions, fromChild[0]);
    const std::string script = SourcePath("tests/support/smtp_sink.py");
    std::vector<char*> argv = {const_cast<char*>(python.c_str()), const_cast<char*>(script.c_str()),
                               const_cast<char*>(folder.c_str()), nullptr};
    pid_t pid = -1;
    // posix_spawn does not search PATH; the interpreter is given as the full path FindPythons
    // built.
    const int rc = posix_spawn(&pid, python.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's ends, so a read sees end of file once the child exits.
    close(toChild[0]);
    close(fromChild[1]);
    // The descriptors are kept even when the spawn failed, so that Stop closes them.
    StdinFd = toChild[1];
    StdoutFd = fromChild[0];
    if (rc != 0) {
        Reason = "cannot start " + python;
        return false;
    }
    Pid = pid;

    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartMs);
    // The first line holds either the port or the NOAIOSMTPD marker; reading stops at the first
    // newline, and each poll gets only the time still left.
    while (line.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd readable{StdoutFd, POLLIN, 0};
        if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0) {
            Reason = "the SMTP server did not report its port";
            return false;
        }
        char buffer[64];
        const ssize_t n = read(StdoutFd, buffer, sizeof buffer);
        if (n <= 0) {
            Reason = "the SMTP server ended before reporting its port";
            return false;
        }
        line.append(buffer, static_cast<size_t>(n));
    }
    // rfind at offset 0 is a prefix test.
    if (line.rfind("NOAIOSMTPD", 0) == 0) {
        noModule = true;
        return false;
    }
    // atoi takes the leading digits: "2525\n" gives 2525, while a line without a number gives 0
    // and a failure.
    ListenPort = std::atoi(line.c_str());
    if (ListenPort <= 0) Reason = "the SMTP server printed no port";
    return ListenPort > 0;
}

CPythonSmtpSink::~CPythonSmtpSink() { Stop(); }

void CPythonSmtpSink::Stop() {
    if (StdinFd >= 0) close(StdinFd);  // the server ends when its stdin does
    if (Pid > 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopMs);
        int status = 0;
        bool ended = false;
        // With WNOHANG, waitpid returns 0 while the child runs; a reap or an error ends the wait.
        while (!(ended = waitpid(static_cast<pid_t>(Pid), &status, WNOHANG) != 0) &&
               std::chrono::steady_clock::now() < deadline) {
            pollfd none{StdoutFd, POLLIN, 0};  // wakes on the pipe's end when the server exits
            poll(&none, 1, 20);
        }
        if (!ended) {
            // Past the deadline the child is killed and then reaped with a blocking wait.
            kill(static_cast<pid_t>(Pid), SIGKILL);
            waitpid(static_cast<pid_t>(Pid), &status, 0);
        }
    }
    if (StdoutFd >= 0) close(StdoutFd);
    // Resetting every field makes a second Stop do nothing, as when the destructor follows a Stop
    // from Start, and Port then reads 0.
    StdinFd = StdoutFd = -1;
    Pid = -1;
    ListenPort = 0;
}

#endif
