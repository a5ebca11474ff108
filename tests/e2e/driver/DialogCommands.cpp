// tests/e2e/driver/DialogCommands.cpp — the UI driver's commands for the program's dialogs, property
// sheets and message boxes, found by their caption among the top-level windows (the main window,
// which shares its caption with the message boxes, is left out). Controls are found by id among
// all descendants, so a property page's controls are reached through the sheet's caption.
//
//   dlg-wait <title> [ms]               wait until such a window is shown
//   dlg-gone <title> [ms]               wait until no such window is shown
//   dlg-text <title> [ms]               print the static texts of the window (a message box's text)
//   dlg-set <title> <id> <text>         set the text of an edit (the program sees EN_CHANGE)
//   dlg-get <title> <id>                print the text of a control
//   dlg-click <title> <id>              press a button, check box or radio button (posted BM_CLICK)
//   dlg-select <title> <id> <index>     choose the entry of a drop-down list (with CBN_SELCHANGE)
//   dlg-items <title> <id>              print the entries of a drop-down list, the chosen one with "*"
//   dlg-enabled <title> <id>            print 1 when the control is enabled, else 0
//   dlg-visible <title> <id>            print 1 when the control is shown, else 0
//   dlg-rect <title> <id>               print the control's place in the window: left top right bottom
//                                       (client pixels)
//   dlg-checked <title> <id>            print the check state of a check box (0, 1, or 2 indeterminate)
//   dlg-tab <title> <index>             bring page <index> of a property sheet to the front
//   dlg-focus <title>                   print the id of the control holding the keyboard focus
//   dlg-tips <title>                    print how many controls of the window have a tool tip
// Returns -1 for a command that is not one of these.
#ifndef _WIN32
#error The UI driver drives the Windows program: built by the Windows build only.
#endif
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DriverCommon.h"

namespace {

constexpr int kMainWindowMarkerId = 1007;  // "Update Now": only the main window has it

HWND FindDialog(const std::string& title) {
    struct CSearch {
        const std::string* Title;
        HWND Found = nullptr;
    } search{&title};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<CSearch*>(data);
            char text[256] = "";
            GetWindowTextA(window, text, sizeof text);
            if (*s->Title != text || !IsWindowVisible(window) || GetDlgItem(window, kMainWindowMarkerId)) return TRUE;
            s->Found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

HWND WaitDialog(const std::string& title, DWORD ms) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (HWND found = FindDialog(title)) return found;
        if (GetTickCount() - start >= ms) return nullptr;
        Sleep(kPollMs);
    }
}

HWND FindControl(HWND dialog, int id) {
    struct CSearch {
        int Id;
        HWND Found = nullptr;
    } search{id};
    EnumChildWindows(
        dialog,
        [](HWND child, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<CSearch*>(data);
            if (GetDlgCtrlID(child) != s->Id) return TRUE;
            s->Found = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

std::string TextOf(HWND window) {
    char buffer[2048] = "";
    Send(window, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer));
    return buffer;
}

int PrintStatics(HWND dialog) {
    std::vector<HWND> children;
    EnumChildWindows(
        dialog,
        [](HWND child, LPARAM data) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(data)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&children));
    for (HWND child : children) {
        char name[32] = "";
        GetClassNameA(child, name, sizeof name);
        if (lstrcmpiA(name, "Static") != 0) continue;
        const std::string text = TextOf(child);
        if (!text.empty()) std::printf("%s\n", text.c_str());
    }
    return 0;
}

int PrintItems(HWND combo) {
    DWORD_PTR count = 0, selected = 0;
    if (!Send(combo, CB_GETCOUNT, 0, 0, &count) || !Send(combo, CB_GETCURSEL, 0, 0, &selected))
        return Fail("the list does not answer");
    // CB_GETLBTEXT does not cross processes whole under Wine; the text of a drop-down list is its
    // chosen entry, so each entry is chosen in turn (without notification) and the choice put back.
    for (DWORD_PTR i = 0; i < count; ++i) {
        Send(combo, CB_SETCURSEL, i, 0);
        std::printf("%s%s\n", static_cast<int>(i) == static_cast<int>(selected) ? "*" : "", TextOf(combo).c_str());
    }
    Send(combo, CB_SETCURSEL, selected, 0);
    return 0;
}

int FocusedId(HWND dialog) {
    const DWORD thread = GetWindowThreadProcessId(dialog, nullptr);
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(thread, &info) || !info.hwndFocus) return Fail("no focus in that thread");
    std::printf("%d\n", GetDlgCtrlID(info.hwndFocus));
    return 0;
}

// Tool-tip windows are top-level windows owned by the window whose controls they describe.
int PrintTipCount(HWND dialog) {
    struct CSearch {
        HWND Dialog;
        DWORD Thread;
        LRESULT Count = 0;
    } search{dialog, GetWindowThreadProcessId(dialog, nullptr)};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<CSearch*>(data);
            char name[32] = "";
            GetClassNameA(window, name, sizeof name);
            if (lstrcmpiA(name, TOOLTIPS_CLASSA) != 0 || GetWindowThreadProcessId(window, nullptr) != s->Thread)
                return TRUE;
            HWND owner = GetWindow(window, GW_OWNER);
            if (owner != s->Dialog && !IsChild(s->Dialog, owner)) return TRUE;
            DWORD_PTR count = 0;
            if (Send(window, TTM_GETTOOLCOUNT, 0, 0, &count)) s->Count += static_cast<LRESULT>(count);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    std::printf("%ld\n", static_cast<long>(search.Count));
    return 0;
}

}  // namespace

int RunDialogCommand(int argc, char** argv) {
    const std::string command = argv[1];
    if (command.rfind("dlg-", 0) != 0) return -1;
    if (argc < 3) return 2;
    const std::string title = argv[2];

    if (command == "dlg-gone") {
        const DWORD start = GetTickCount();
        while (FindDialog(title)) {
            if (GetTickCount() - start >= MsArgument(argc, argv, 3)) return Fail("'" + title + "' is still there");
            Sleep(kPollMs);
        }
        return 0;
    }
    const DWORD waitMs = (command == "dlg-wait" || command == "dlg-text") ? MsArgument(argc, argv, 3) : kDefaultWaitMs;
    HWND dialog = WaitDialog(title, waitMs);
    if (!dialog) return Fail("no window '" + title + "'");
    if (command == "dlg-wait") return 0;
    if (command == "dlg-text") return PrintStatics(dialog);
    if (command == "dlg-focus") return FocusedId(dialog);
    if (command == "dlg-tips") return PrintTipCount(dialog);
    if (command == "dlg-tab" && argc >= 4) {
        return PostMessageA(dialog, PSM_SETCURSEL, static_cast<WPARAM>(std::atoi(argv[3])), 0) ? 0
                                                                                              : Fail("post failed");
    }
    if (argc < 4) return 2;
    const int id = std::atoi(argv[3]);
    HWND control = FindControl(dialog, id);
    if (!control) return Fail("no control " + std::to_string(id) + " in '" + title + "'");

    if (command == "dlg-set" && argc >= 5)
        return Send(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[4])) ? 0 : Fail("no answer");
    if (command == "dlg-get") {
        std::printf("%s\n", TextOf(control).c_str());
        return 0;
    }
    if (command == "dlg-enabled") {
        std::printf("%d\n", IsWindowEnabled(control) ? 1 : 0);
        return 0;
    }
    if (command == "dlg-visible") {
        std::printf("%d\n", IsWindowVisible(control) ? 1 : 0);
        return 0;
    }
    if (command == "dlg-rect") {
        RECT rect{};
        GetWindowRect(control, &rect);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
        std::printf("%ld %ld %ld %ld\n", static_cast<long>(rect.left), static_cast<long>(rect.top),
                    static_cast<long>(rect.right), static_cast<long>(rect.bottom));
        return 0;
    }
    if (command == "dlg-checked") {
        DWORD_PTR state = 0;
        if (!Send(control, BM_GETCHECK, 0, 0, &state)) return Fail("no answer");
        std::printf("%d\n", static_cast<int>(state));
        return 0;
    }
    if (command == "dlg-click") {
        if (!IsWindowEnabled(control)) return Fail("control " + std::to_string(id) + " is disabled");
        // Posted: the click may open a modal box, and a sent message would wait for it to close.
        return PostMessageA(control, BM_CLICK, 0, 0) ? 0 : Fail("post failed");
    }
    if (command == "dlg-select" && argc >= 5) {
        if (!Send(control, CB_SETCURSEL, static_cast<WPARAM>(std::atoi(argv[4])), 0)) return Fail("no answer");
        return PostMessageA(GetParent(control), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE),
                            reinterpret_cast<LPARAM>(control))
                   ? 0
                   : Fail("post failed");
    }
    if (command == "dlg-items") return PrintItems(control);
    return 2;
}
