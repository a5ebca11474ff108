// platform/posix/ShellOpen.cpp — "open" on POSIX: xdg-open for documents and URLs, the program
// itself when parameters are given. UI thread.
#include "platform/ShellOpen.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>
#include <vector>

extern char** environ;

namespace plat {

namespace {

// Starts argv[0] (searched in PATH) with a clean signal mask and default dispositions: the native
// program blocks its loop signals in every thread, and a child must not inherit that. The child's
// id, or -1 when it could not be started.
pid_t Spawn(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0) return -1;
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t child = -1;
    const int error = posix_spawnp(&child, argv[0], nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    return error == 0 ? child : -1;
}

// The child's exit status, or -1 when it did not exit normally.
int WaitFor(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

bool OpenWithSystem(WindowHandle, const std::string& file, const std::string& parameters) {
    if (file.empty()) return false;
    if (parameters.empty()) {
        // xdg-open hands the file to the desktop's handler and ends; its status tells.
        const pid_t child = Spawn({"xdg-open", file});
        return child > 0 && WaitFor(child) == 0;
    }
    const pid_t child = Spawn({file, parameters});
    if (child <= 0) return false;
    std::thread([child] { WaitFor(child); }).detach();
    return true;
}

}  // namespace plat
