// main/posix/PasswordInput.cpp — the terminal without echo, put back even when a signal ends the
// program in the middle of the line.
#include "main/posix/PasswordInput.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

// A line longer than this is no password: it is refused rather than read on without end.
constexpr size_t kLongestLine = 64 * 1024;

const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

termios SavedTerminal;
struct sigaction SavedActions[sizeof kEndingSignals / sizeof kEndingSignals[0]];

// Puts the echo back, then lets the signal do what it would have done.
void RestoreAndRaise(int signal) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &SavedTerminal);
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(signal, &plain, nullptr);
    raise(signal);
}

// The echo is off from construction to destruction, on a terminal whose modes could be read.
class CQuietTerminal {
public:
    CQuietTerminal() {
        if (tcgetattr(STDIN_FILENO, &SavedTerminal) != 0) return;
        for (size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i) {
            sigaction(kEndingSignals[i], nullptr, &SavedActions[i]);
            if (SavedActions[i].sa_handler == SIG_IGN) continue;  // ignored stays ignored
            struct sigaction restore {};
            restore.sa_handler = RestoreAndRaise;
            sigemptyset(&restore.sa_mask);
            sigaction(kEndingSignals[i], &restore, nullptr);
        }
        termios quiet = SavedTerminal;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        quiet.c_lflag |= ECHONL;  // the Enter key still moves to the next line
        Quiet = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        Active = true;
    }
    ~CQuietTerminal() {
        if (!Active) return;
        if (Quiet) tcsetattr(STDIN_FILENO, TCSAFLUSH, &SavedTerminal);
        for (size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i)
            sigaction(kEndingSignals[i], &SavedActions[i], nullptr);
    }
    CQuietTerminal(const CQuietTerminal&) = delete;
    CQuietTerminal& operator=(const CQuietTerminal&) = delete;

private:
    bool Active = false;
    bool Quiet = false;
};

// Reads up to the first line end, byte by byte, so that nothing after it is taken from the input.
// 1 a line (or the text before the end of input), 0 nothing at all, -1 an error, -2 a line too long.
int ReadLine(std::string& line) {
    line.clear();
    bool any = false;
    for (;;) {
        char c = 0;
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) return any ? 1 : 0;
        any = true;
        if (c == '\n') break;
        if (line.size() >= kLongestLine) return -2;
        line += c;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return 1;
}

}  // namespace

bool ReadPasswordFromInput(std::string& password, std::string& error) {
    int got = 0;
    if (isatty(STDIN_FILENO)) {
        std::fputs("Password: ", stderr);
        std::fflush(stderr);
        CQuietTerminal quiet;
        got = ReadLine(password);
    } else {
        got = ReadLine(password);
    }
    if (got < 0) {
        password.clear();
        error = got == -2 ? "the line on standard input is too long for a password"
                          : "cannot read the password from standard input";
        return false;
    }
    if (got == 0) {
        error = "no password on standard input";
        return false;
    }
    return true;
}
