// tests/e2e/driver/UiDriver.cpp — a cross-process UI driver for the end-to-end tests: one command per
// run, acting on the running Ulmeta.exe from outside as a user would. Single-threaded; every call
// into the program is SendMessageTimeoutA or a post, and every wait has a deadline.
//
// Usage: ulmeta_ui_driver <command> [arguments]
//   find [ms]                     wait until the main window exists
//   wait-gone [ms]                wait until the main window is destroyed
//   caption <id>                  print the text of a control of the main window
//   wait-caption <id> <text> [ms] wait until that control reads <text>
//   click <id>                    press a button of the main window (BM_CLICK)
//   rows                          print the account list, one row a line, columns split by a tab
//   visible                       print 1 when the main window is visible, else 0
//   wait-visible <0|1> [ms]       wait until the main window's visibility is that
//   tray <mouse message>          post the tray callback (WM_RBUTTONUP, WM_LBUTTONDBLCLK or a number)
//   menu-wait [ms]                wait until the tray's pop-up menu is open
//   menu-choose <downs> [ms]      wait for the pop-up menu, pick the item <downs> steps down (Enter)
//   menu-cancel [ms]              wait for the pop-up menu, dismiss it with Escape
//   clipboard-clear               empty the clipboard
//   clipboard [ms]                wait until the clipboard holds text and print it
//   paint                         make the main window repaint (before a screenshot)
//   dlg-...                       the dialogs' commands: see DialogCommands.cpp
// Exit status: 0 done, 1 the check or wait failed, 2 bad usage; the reason goes to stderr.
#ifndef _WIN32
#error The UI driver drives the Windows program: built by the Windows build only.
#endif
#include <windows.h>
#include <commctrl.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The commands for dialogs and message boxes (DialogCommands.cpp); -1 for any other command.
int RunDialogCommand(int argc, char** argv);

namespace {

const char* const kMainTitle = "Orvex's Ulmeta";
const char* const kTrayMessageName = "ULMETA_TRAYICON_MESSAGE-{1B8BB4A1-6285-11d4-B63B-00A0CC3C055B}";
// The "Update Now" button tells the main window from message boxes with the same caption.
constexpr int kUpdateNowId = 1007;
constexpr int kAccountListId = 1001;
// One answer from the program's UI thread may take this long before we call it hung.
constexpr UINT kSendTimeoutMs = 5000;
// Default deadline of the waits, and how often they look again.
constexpr DWORD kDefaultWaitMs = 10000;
constexpr DWORD kPollMs = 25;
// Room for one status text of the list.
constexpr size_t kTextRoom = 1024;

int Fail(const std::string& reason) {
    std::fprintf(stderr, "driver: %s\n", reason.c_str());
    return 1;
}

bool Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD_PTR* result = nullptr) {
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutA(window, message, wParam, lParam, SMTO_BLOCK | SMTO_ABORTIFHUNG, kSendTimeoutMs, &answer))
        return false;
    if (result) *result = answer;
    return true;
}

template <typename Condition>
bool WaitUntil(DWORD ms, Condition condition) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (condition()) return true;
        if (GetTickCount() - start >= ms) return false;
        Sleep(kPollMs);
    }
}

HWND FindMainWindow() {
    struct CSearch {
        HWND Found = nullptr;
    } search;
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            char title[64] = "";
            GetWindowTextA(window, title, sizeof title);
            if (std::strcmp(title, kMainTitle) != 0 || !GetDlgItem(window, kUpdateNowId)) return TRUE;
            reinterpret_cast<CSearch*>(data)->Found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

// Visible pop-up menus ("#32768") of the thread that owns the main window.
HWND FindPopupMenu(DWORD thread) {
    struct CSearch {
        DWORD Thread;
        HWND Found = nullptr;
    } search{thread};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<CSearch*>(data);
            char name[32] = "";
            GetClassNameA(window, name, sizeof name);
            if (std::strcmp(name, "#32768") != 0 || !IsWindowVisible(window)) return TRUE;
            if (GetWindowThreadProcessId(window, nullptr) != s->Thread) return TRUE;
            s->Found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

bool ReadText(HWND window, std::string& text) {
    char buffer[kTextRoom] = "";
    if (!Send(window, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer))) return false;
    text = buffer;
    return true;
}

DWORD ParseMs(int argc, char** argv, int index) {
    return index < argc ? static_cast<DWORD>(std::strtoul(argv[index], nullptr, 10)) : kDefaultWaitMs;
}

// The list lives in another process: the item record and its text buffer go into that process's
// memory, and the text is read back from there.
int PrintRows(HWND main) {
    HWND list = GetDlgItem(main, kAccountListId);
    DWORD_PTR count = 0;
    if (!list || !Send(list, LVM_GETITEMCOUNT, 0, 0, &count)) return Fail("the account list does not answer");
    DWORD process = 0;
    GetWindowThreadProcessId(list, &process);
    HANDLE handle = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, process);
    if (!handle) return Fail("cannot open the program's process");
    const size_t size = sizeof(LVITEMA) + kTextRoom;
    char* remote = static_cast<char*>(VirtualAllocEx(handle, nullptr, size, MEM_COMMIT, PAGE_READWRITE));
    if (!remote) {
        CloseHandle(handle);
        return Fail("cannot reserve memory in the program's process");
    }
    std::string out;
    bool ok = true;
    // Two columns: "Account" and "Status".
    for (DWORD_PTR row = 0; ok && row < count; ++row) {
        for (int column = 0; ok && column < 2; ++column) {
            LVITEMA item{};
            item.iSubItem = column;
            item.pszText = remote + sizeof(LVITEMA);
            item.cchTextMax = static_cast<int>(kTextRoom);
            char text[kTextRoom] = "";
            SIZE_T moved = 0;
            ok = WriteProcessMemory(handle, remote, &item, sizeof item, &moved) &&
                 Send(list, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(remote)) &&
                 ReadProcessMemory(handle, remote + sizeof(LVITEMA), text, sizeof text, &moved);
            text[kTextRoom - 1] = '\0';
            out += text;
            out += column == 0 ? "\t" : "\n";
        }
    }
    VirtualFreeEx(handle, remote, 0, MEM_RELEASE);
    CloseHandle(handle);
    if (!ok) return Fail("reading the account list failed");
    std::fputs(out.c_str(), stdout);
    return 0;
}

bool ReadClipboardText(std::string& text) {
    if (!OpenClipboard(nullptr)) return false;
    bool found = false;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (const char* bytes = static_cast<const char*>(GlobalLock(data))) {
            text.assign(bytes, strnlen(bytes, GlobalSize(data)));
            found = true;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return found;
}

UINT MouseMessage(const std::string& name) {
    if (name == "WM_RBUTTONUP") return WM_RBUTTONUP;
    if (name == "WM_LBUTTONDBLCLK") return WM_LBUTTONDBLCLK;
    if (name == "WM_LBUTTONUP") return WM_LBUTTONUP;
    return static_cast<UINT>(std::strtoul(name.c_str(), nullptr, 0));
}

// Keys posted to the UI thread are read by the menu's own loop, as typed keys would be.
int DriveMenu(HWND main, int downs, bool choose, DWORD ms) {
    const DWORD thread = GetWindowThreadProcessId(main, nullptr);
    if (!WaitUntil(ms, [&] { return FindPopupMenu(thread) != nullptr; })) return Fail("no pop-up menu appeared");
    for (int i = 0; i < downs; ++i) PostMessageA(main, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageA(main, WM_KEYDOWN, choose ? VK_RETURN : VK_ESCAPE, 0);
    if (!WaitUntil(ms, [&] { return FindPopupMenu(thread) == nullptr; })) return Fail("the pop-up menu stayed open");
    return 0;
}

int Run(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string command = argv[1];
    const int dialogResult = RunDialogCommand(argc, argv);
    if (dialogResult >= 0) return dialogResult;

    if (command == "clipboard-clear") {
        if (!WaitUntil(kDefaultWaitMs, [] { return OpenClipboard(nullptr) != 0; })) return Fail("cannot open the clipboard");
        const bool ok = EmptyClipboard();
        CloseClipboard();
        return ok ? 0 : Fail("cannot empty the clipboard");
    }
    if (command == "clipboard") {
        std::string text;
        if (!WaitUntil(ParseMs(argc, argv, 2), [&] { return ReadClipboardText(text); }))
            return Fail("the clipboard holds no text");
        std::printf("%s\n", text.c_str());
        return 0;
    }

    HWND main = nullptr;
    const DWORD findMs = command == "find" ? ParseMs(argc, argv, 2) : kDefaultWaitMs;
    if (command == "wait-gone") {
        if (!WaitUntil(ParseMs(argc, argv, 2), [] { return FindMainWindow() == nullptr; }))
            return Fail("the main window is still there");
        return 0;
    }
    if (!WaitUntil(findMs, [&] { return (main = FindMainWindow()) != nullptr; })) return Fail("no main window");
    if (command == "find") return 0;

    if (command == "caption" && argc >= 3) {
        std::string text;
        if (!ReadText(GetDlgItem(main, std::atoi(argv[2])), text)) return Fail("the control does not answer");
        std::printf("%s\n", text.c_str());
        return 0;
    }
    if (command == "wait-caption" && argc >= 4) {
        HWND control = GetDlgItem(main, std::atoi(argv[2]));
        std::string text;
        if (!WaitUntil(ParseMs(argc, argv, 4), [&] { return ReadText(control, text) && text == argv[3]; }))
            return Fail("control " + std::string(argv[2]) + " reads '" + text + "', not '" + argv[3] + "'");
        return 0;
    }
    if (command == "click" && argc >= 3) {
        HWND button = GetDlgItem(main, std::atoi(argv[2]));
        if (!button) return Fail("no control " + std::string(argv[2]));
        if (!IsWindowEnabled(button)) return Fail("control " + std::string(argv[2]) + " is disabled");
        return Send(button, BM_CLICK, 0, 0) ? 0 : Fail("the click was not answered");
    }
    if (command == "rows") return PrintRows(main);
    if (command == "visible") {
        std::printf("%d\n", IsWindowVisible(main) ? 1 : 0);
        return 0;
    }
    if (command == "wait-visible" && argc >= 3) {
        const bool wanted = std::atoi(argv[2]) != 0;
        if (!WaitUntil(ParseMs(argc, argv, 3), [&] { return (IsWindowVisible(main) != 0) == wanted; }))
            return Fail(wanted ? "the main window stays hidden" : "the main window stays visible");
        return 0;
    }
    if (command == "tray" && argc >= 3) {
        const UINT message = RegisterWindowMessageA(kTrayMessageName);
        // Posted, as the shell does: the handler blocks in the menu until it is dismissed.
        return PostMessageA(main, message, 1, MouseMessage(argv[2])) ? 0 : Fail("the tray post failed");
    }
    if (command == "menu-wait") {
        const DWORD thread = GetWindowThreadProcessId(main, nullptr);
        if (!WaitUntil(ParseMs(argc, argv, 2), [&] { return FindPopupMenu(thread) != nullptr; }))
            return Fail("no pop-up menu appeared");
        return 0;
    }
    if (command == "menu-choose" && argc >= 3) return DriveMenu(main, std::atoi(argv[2]), true, ParseMs(argc, argv, 3));
    if (command == "menu-cancel") return DriveMenu(main, 0, false, ParseMs(argc, argv, 2));
    if (command == "paint") {
        RedrawWindow(main, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        // Answered only after the messages already queued for the window.
        return Send(main, WM_NULL, 0, 0) ? 0 : Fail("the window does not answer");
    }
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Plain "\n" line ends for the shell scripts that read the output.
    _setmode(_fileno(stdout), _O_BINARY);
    const int status = Run(argc, argv);
    if (status == 2) std::fprintf(stderr, "driver: bad usage (see the head of UiDriver.cpp)\n");
    std::fflush(stdout);
    return status;
}
