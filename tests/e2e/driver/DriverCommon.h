// tests/e2e/driver/DriverCommon.h — what every command of the UI driver shares: the time limits,
// the failure report and a message send that cannot hang on a stuck program.
#pragma once
#ifndef _WIN32
#error The UI driver drives the Windows program: built by the Windows build only.
#endif
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// One answer from the program's UI thread may take this long before we call it hung.
constexpr UINT kSendTimeoutMs = 5000;
// Default deadline of the waits, and how often they look again.
constexpr DWORD kDefaultWaitMs = 10000;
constexpr DWORD kPollMs = 25;

// Prints the reason and gives the exit status of a failed check or wait.
inline int Fail(const std::string& reason) {
    std::fprintf(stderr, "driver: %s\n", reason.c_str());
    return 1;
}

// SendMessage with a deadline; false when the window did not answer in time.
inline bool Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD_PTR* result = nullptr) {
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutA(window, message, wParam, lParam, SMTO_BLOCK | SMTO_ABORTIFHUNG, kSendTimeoutMs, &answer))
        return false;
    if (result) *result = answer;
    return true;
}

// The milliseconds in argv[index], or the default deadline when there is no such argument.
inline DWORD MsArgument(int argc, char** argv, int index) {
    return index < argc ? static_cast<DWORD>(std::strtoul(argv[index], nullptr, 10)) : kDefaultWaitMs;
}
