// platform/win32/SingleInstance.cpp — the named mutex of the running copy and the search for its
// window with UWM_ARE_YOU_ME. UI thread.
#include "platform/SingleInstance.h"

#include <windows.h>

#include <string>

namespace plat {

namespace {

// The answer of a running copy must come within this time; a hung window is skipped.
constexpr UINT kAskTimeoutMs = 200;

struct CSearch {
    UINT Message;
    HWND Found;
};

BOOL CALLBACK AskWindow(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<CSearch*>(parameter);
    DWORD_PTR answer = 0;
    if (SendMessageTimeoutA(window, search->Message, 0, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG, kAskTimeoutMs,
                            &answer) != 0 &&
        answer == search->Message) {
        search->Found = window;
        return FALSE;  // found: stop the enumeration
    }
    return TRUE;
}

}  // namespace

bool CInstanceLock::Acquire(const std::string& name) {
    if (Held) return true;
    SetLastError(ERROR_SUCCESS);
    HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
    const DWORD error = GetLastError();
    if (!mutex) {
        // Access denied: another copy (of another session or rights) holds it.
        if (error == ERROR_ACCESS_DENIED || error == ERROR_ALREADY_EXISTS) return false;
        ProblemText = "Unable to create the single-instance mutex (error " + std::to_string(error) +
                      "); running as the only copy.";
        return true;
    }
    if (error == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return false;
    }
    Handle = reinterpret_cast<std::intptr_t>(mutex);
    Held = true;
    return true;
}

CInstanceLock::~CInstanceLock() {
    if (Held) CloseHandle(reinterpret_cast<HANDLE>(Handle));
}

std::string CInstanceLock::LockPath(const std::string&) {
    return std::string();
}

bool RaiseRunningCopy(unsigned message) {
    CSearch search{message, nullptr};
    EnumWindows(AskWindow, reinterpret_cast<LPARAM>(&search));
    if (!search.Found) return false;
    ShowWindow(search.Found, SW_SHOWNORMAL);
    BringWindowToTop(search.Found);
    SetForegroundWindow(search.Found);
    return true;
}

}  // namespace plat
