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
//   menu-bar <letter> [ms]        open a menu of the menu bar as Alt+<letter> does; wait for it
//   menu-close [ms]               close an open menu of the bar (or any pop-up menu) entirely
//   minimize | restore            minimise the main window, or restore it
//   menu-resource <exe> <id>      print a menu resource of <exe>: "popup <text>", "item <id> <text>",
//                                 "separator", nested pop-ups indented by two blanks
//   list-click <row> <r|l|d>      right click, left click or double click on a row of the account
//                                 list (row -1: the empty space below the rows)
//   top-row                       print the first visible row of the account list
//   selected                      print the selected row of the account list (-1: none)
//   enabled <id>                  print 1 when that control of the main window is enabled, else 0
//   type <id> <text>              type text into an edit control of the main window, replacing it
//   post-click <id> [d]           a left click on a control of the main window (mouse messages);
//                                 d: a double click (down, up, double-click, up)
//   mouse <x> <y>                 move the mouse pointer to that screen position
//   controls-version              print 6 when the window's controls are those of common controls 6, else 5
//   dialogs                       print the titles of the other visible windows of the program's
//                                 UI thread (message boxes, dialogs), one a line
//   dismiss-dialogs [ms]          close those windows with Escape
//   command <id>                  post a menu command to the main window (its handler may block in a box)
//   select-row <row>              select a row of the account list (-1: none)
//   box [ms]                      wait for a message box of the program and print whether it
//                                 shows an icon ("icon" or "none"), its buttons (e.g. "Yes No") and its text
//   box-press <id> [ms]           wait for a message box and press its button (1 OK, 6 Yes, 7 No)
//   dialog-text <title> <id> [ms] wait for a window of the program with that title, print a control's text
//   dialog-press <title> <id>     press a button of that window (posted)
// Started as notepad.exe (a copy of this program), it records its command line instead: one line
// appended to opened-files.txt beside itself, so a test sees what the shell handed to the editor.
//   dlg-...                       the dialogs' commands: see DialogCommands.cpp
// Exit status: 0 done, 1 the check or wait failed, 2 bad usage; the reason goes to stderr.
#ifndef _WIN32
#error The UI driver drives the Windows program: built by the Windows build only.
#endif
#include <windows.h>
#include <commctrl.h>
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DriverCommon.h"

// The commands for dialogs and message boxes (DialogCommands.cpp); -1 for any other command.
int RunDialogCommand(int argc, char** argv);

namespace {

const char* const kMainTitle = "Orvex's Ulmeta";
const char* const kTrayMessageName = "ULMETA_TRAYICON_MESSAGE-{1B8BB4A1-6285-11d4-B63B-00A0CC3C055B}";
// The "Update Now" button tells the main window from message boxes with the same caption.
constexpr int kUpdateNowId = 1007;
constexpr int kAccountListId = 1001;
// Room for one status text of the list.
constexpr size_t kTextRoom = 1024;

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

// A block of memory in the program's process for the list's records, freed at the end.
class CRemoteBlock {
public:
    CRemoteBlock(HWND window, size_t size) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        Process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, process);
        if (Process) Memory = static_cast<char*>(VirtualAllocEx(Process, nullptr, size, MEM_COMMIT, PAGE_READWRITE));
    }
    ~CRemoteBlock() {
        if (Memory) VirtualFreeEx(Process, Memory, 0, MEM_RELEASE);
        if (Process) CloseHandle(Process);
    }
    bool Ok() const { return Memory != nullptr; }
    char* Address() const { return Memory; }
    bool Write(const void* bytes, size_t size) {
        SIZE_T moved = 0;
        return WriteProcessMemory(Process, Memory, bytes, size, &moved) && moved == size;
    }
    bool Read(void* bytes, size_t size) {
        SIZE_T moved = 0;
        return ReadProcessMemory(Process, Memory, bytes, size, &moved) && moved == size;
    }

private:
    HANDLE Process = nullptr;
    char* Memory = nullptr;
};

// Where a click on the row lands, in the list's client coordinates: the middle of its first
// column; row -1 is the empty space below the rows.
bool RowPoint(HWND list, int row, POINT& at) {
    RECT client{};
    GetClientRect(list, &client);
    if (row < 0) {
        at = {40, client.bottom - 4};
        return true;
    }
    CRemoteBlock block(list, sizeof(RECT));
    RECT rect{};
    rect.left = LVIR_LABEL;
    DWORD_PTR got = 0;
    if (!block.Ok() || !block.Write(&rect, sizeof rect) ||
        !Send(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(block.Address()), &got) ||
        !got || !block.Read(&rect, sizeof rect))
        return false;
    at = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    return true;
}

int ClickList(HWND main, int row, char kind) {
    HWND list = GetDlgItem(main, kAccountListId);
    POINT at{};
    if (!list || !RowPoint(list, row, at)) return Fail("no such row in the account list");
    const LPARAM where = MAKELPARAM(at.x, at.y);
    // The pointer goes there too: a pop-up menu opens where the mouse is.
    POINT screen = at;
    ClientToScreen(list, &screen);
    SetCursorPos(screen.x, screen.y);
    // Posted in the order a mouse gives them; the list answers with NM_RCLICK or NM_DBLCLK.
    if (kind == 'r') {
        PostMessageA(list, WM_RBUTTONDOWN, MK_RBUTTON, where);
        PostMessageA(list, WM_RBUTTONUP, 0, where);
    } else {
        PostMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, where);
        PostMessageA(list, WM_LBUTTONUP, 0, where);
        if (kind == 'd') {
            PostMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, where);
            PostMessageA(list, WM_LBUTTONUP, 0, where);
        }
    }
    return 0;
}

// The other visible top-level windows of the program's UI thread, pop-up menus and tips aside.
std::vector<HWND> OtherWindows(HWND main) {
    struct CSearch {
        HWND Main;
        DWORD Thread;
        std::vector<HWND> Found;
    } search{main, GetWindowThreadProcessId(main, nullptr), {}};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<CSearch*>(data);
            if (window == s->Main || !IsWindowVisible(window)) return TRUE;
            if (GetWindowThreadProcessId(window, nullptr) != s->Thread) return TRUE;
            char name[64] = "";
            GetClassNameA(window, name, sizeof name);
            if (std::strcmp(name, "#32768") == 0 || std::strcmp(name, TOOLTIPS_CLASSA) == 0) return TRUE;
            s->Found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

void PrintMenu(HMENU menu, int depth) {
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        char text[256] = "";
        MENUITEMINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = sizeof text;
        if (!GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info)) continue;
        const std::string indent(static_cast<size_t>(depth) * 2, ' ');
        if (info.fType & MFT_SEPARATOR) {
            std::printf("%sseparator\n", indent.c_str());
        } else if (info.hSubMenu) {
            std::printf("%spopup %s\n", indent.c_str(), text);
            PrintMenu(info.hSubMenu, depth + 1);
        } else {
            std::printf("%sitem %u %s\n", indent.c_str(), info.wID, text);
        }
    }
}

int PrintMenuResource(const char* exe, int id) {
    HMODULE module = LoadLibraryExA(exe, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) return Fail(std::string("cannot load ") + exe);
    HMENU menu = LoadMenuA(module, MAKEINTRESOURCEA(id));
    if (!menu) {
        FreeLibrary(module);
        return Fail("no menu " + std::to_string(id));
    }
    PrintMenu(menu, 0);
    DestroyMenu(menu);
    FreeLibrary(module);
    return 0;
}

// Started as notepad.exe: one line with the arguments, appended to opened-files.txt beside us.
bool RecordAsEditor() {
    char path[MAX_PATH] = "";
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string self(path, length);
    const size_t slash = self.find_last_of("\\/");
    std::string name = self.substr(slash == std::string::npos ? 0 : slash + 1);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (name != "notepad.exe") return false;
    // The command line without the program's own (possibly quoted) name.
    std::string line = GetCommandLineA();
    size_t start = 0;
    if (!line.empty() && line[0] == '"') {
        start = line.find('"', 1);
        start = start == std::string::npos ? line.size() : start + 1;
    } else {
        start = line.find(' ');
        if (start == std::string::npos) start = line.size();
    }
    while (start < line.size() && line[start] == ' ') ++start;
    const std::string record = self.substr(0, slash == std::string::npos ? 0 : slash + 1) + "opened-files.txt";
    if (FILE* out = std::fopen(record.c_str(), "ab")) {
        std::fprintf(out, "%s\n", line.substr(start).c_str());
        std::fclose(out);
    }
    return true;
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

// --- the tools windows: message boxes, the last-response window, menu commands, the selection ---

// A visible top-level dialog ("#32770") of the main window's thread, other than the main window,
// whose title is title.
HWND FindProgramDialog(HWND main, const std::string& title) {
    struct CSearch {
        HWND Main;
        DWORD Thread;
        const std::string* Title;
        HWND Found = nullptr;
    } search{main, GetWindowThreadProcessId(main, nullptr), &title};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<CSearch*>(data);
            if (window == s->Main || !IsWindowVisible(window)) return TRUE;
            if (GetWindowThreadProcessId(window, nullptr) != s->Thread) return TRUE;
            char name[32] = "", text[256] = "";
            GetClassNameA(window, name, sizeof name);
            GetWindowTextA(window, text, sizeof text);
            if (std::strcmp(name, "#32770") != 0 || *s->Title != text) return TRUE;
            s->Found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

// The whole text of a control of another process, however long.
bool ReadLongText(HWND control, std::string& text) {
    DWORD_PTR length = 0;
    if (!control || !Send(control, WM_GETTEXTLENGTH, 0, 0, &length)) return false;
    std::vector<char> buffer(length + 1, '\0');
    DWORD_PTR copied = 0;
    if (!Send(control, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()), &copied)) return false;
    text.assign(buffer.data(), copied);
    return true;
}

// A message box: its icon (shown or not), its buttons in the order Yes, No, OK, Cancel, its text.
int PrintBox(HWND box) {
    std::string icon = "none", text;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        char name[32] = "";
        GetClassNameA(child, name, sizeof name);
        if (_stricmp(name, "Static") != 0 || !IsWindowVisible(child)) continue;
        const LONG style = GetWindowLongA(child, GWL_STYLE);
        if ((style & SS_TYPEMASK) == SS_ICON) {
            // A box without an icon may keep the icon control, empty.
            DWORD_PTR shown = 0;
            if (Send(child, STM_GETICON, 0, 0, &shown) && shown != 0) icon = "icon";
        } else if (!ReadLongText(child, text)) {
            return Fail("the box's text does not answer");
        }
    }
    std::string buttons;
    const struct {
        int Id;
        const char* Name;
    } known[] = {{IDYES, "Yes"}, {IDNO, "No"}, {IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    for (const auto& button : known) {
        HWND control = GetDlgItem(box, button.Id);
        if (!control || !IsWindowVisible(control)) continue;
        if (!buttons.empty()) buttons += ' ';
        buttons += button.Name;
    }
    std::printf("%s\n%s\n%s\n", icon.c_str(), buttons.c_str(), text.c_str());
    return 0;
}

// Selects one row of the account list (or none); the item record goes into the program's memory.
int SelectRow(HWND main, int row) {
    HWND list = GetDlgItem(main, kAccountListId);
    DWORD process = 0;
    GetWindowThreadProcessId(list, &process);
    HANDLE handle = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, process);
    if (!list || !handle) return Fail("cannot reach the account list");
    void* remote = VirtualAllocEx(handle, nullptr, sizeof(LVITEMA), MEM_COMMIT, PAGE_READWRITE);
    bool ok = remote != nullptr;
    // Every row off first (item -1), then the one row on.
    auto setState = [&](int index, UINT state) {
        LVITEMA item{};
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        item.state = state;
        SIZE_T moved = 0;
        return WriteProcessMemory(handle, remote, &item, sizeof item, &moved) &&
               Send(list, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(remote));
    };
    ok = ok && setState(-1, 0);
    if (ok && row >= 0) ok = setState(row, LVIS_SELECTED | LVIS_FOCUSED);
    if (remote) VirtualFreeEx(handle, remote, 0, MEM_RELEASE);
    CloseHandle(handle);
    return ok ? 0 : Fail("selecting the row failed");
}

// The commands above; -1 when command is none of them.
int RunToolsCommand(HWND main, const std::string& command, int argc, char** argv) {
    if (command == "command" && argc >= 3) {
        // Posted: the command's handler runs its boxes and windows modally.
        const WPARAM id = MAKEWPARAM(std::atoi(argv[2]), 0);
        return PostMessageA(main, WM_COMMAND, id, 0) ? 0 : Fail("the command post failed");
    }
    if (command == "select-row" && argc >= 3) return SelectRow(main, std::atoi(argv[2]));
    if (command == "box" || command == "box-press") {
        const bool press = command == "box-press";
        if (press && argc < 3) return 2;
        HWND box = nullptr;
        if (!WaitUntil(MsArgument(argc, argv, press ? 3 : 2), [&] { return (box = FindProgramDialog(main, kMainTitle)) != nullptr; }))
            return Fail("no message box appeared");
        if (!press) return PrintBox(box);
        const int id = std::atoi(argv[2]);
        HWND button = GetDlgItem(box, id);
        if (!button) return Fail("the box has no button " + std::string(argv[2]));
        return PostMessageA(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button))
                   ? 0
                   : Fail("the press was not posted");
    }
    if (command == "dialog-text" && argc >= 4) {
        HWND dialog = nullptr;
        if (!WaitUntil(MsArgument(argc, argv, 4), [&] { return (dialog = FindProgramDialog(main, argv[2])) != nullptr; }))
            return Fail("no window titled '" + std::string(argv[2]) + "'");
        std::string text;
        if (!ReadLongText(GetDlgItem(dialog, std::atoi(argv[3])), text)) return Fail("the control does not answer");
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::printf("\n");
        return 0;
    }
    if (command == "dialog-press" && argc >= 4) {
        HWND dialog = FindProgramDialog(main, argv[2]);
        if (!dialog) return Fail("no window titled '" + std::string(argv[2]) + "'");
        const int id = std::atoi(argv[3]);
        return PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                            reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)))
                   ? 0
                   : Fail("the press was not posted");
    }
    return -1;
}

int Run(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string command = argv[1];
    const int dialogResult = RunDialogCommand(argc, argv);
    if (dialogResult >= 0) return dialogResult;
    if (command == "menu-resource" && argc >= 4) return PrintMenuResource(argv[2], std::atoi(argv[3]));

    if (command == "clipboard-clear") {
        if (!WaitUntil(kDefaultWaitMs, [] { return OpenClipboard(nullptr) != 0; })) return Fail("cannot open the clipboard");
        const bool ok = EmptyClipboard();
        CloseClipboard();
        return ok ? 0 : Fail("cannot empty the clipboard");
    }
    if (command == "clipboard") {
        std::string text;
        if (!WaitUntil(MsArgument(argc, argv, 2), [&] { return ReadClipboardText(text); }))
            return Fail("the clipboard holds no text");
        std::printf("%s\n", text.c_str());
        return 0;
    }

    HWND main = nullptr;
    const DWORD findMs = command == "find" ? MsArgument(argc, argv, 2) : kDefaultWaitMs;
    if (command == "wait-gone") {
        if (!WaitUntil(MsArgument(argc, argv, 2), [] { return FindMainWindow() == nullptr; }))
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
        if (!WaitUntil(MsArgument(argc, argv, 4), [&] { return ReadText(control, text) && text == argv[3]; }))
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
        if (!WaitUntil(MsArgument(argc, argv, 3), [&] { return (IsWindowVisible(main) != 0) == wanted; }))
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
        if (!WaitUntil(MsArgument(argc, argv, 2), [&] { return FindPopupMenu(thread) != nullptr; }))
            return Fail("no pop-up menu appeared");
        return 0;
    }
    if (command == "menu-choose" && argc >= 3) return DriveMenu(main, std::atoi(argv[2]), true, MsArgument(argc, argv, 3));
    if (command == "menu-cancel") return DriveMenu(main, 0, false, MsArgument(argc, argv, 2));
    if (command == "menu-bar" && argc >= 3) {
        const DWORD thread = GetWindowThreadProcessId(main, nullptr);
        // What Alt+<letter> sends: the window's default handling opens that menu of the bar.
        PostMessageA(main, WM_SYSCOMMAND, SC_KEYMENU, static_cast<unsigned char>(std::tolower(argv[2][0])));
        if (!WaitUntil(MsArgument(argc, argv, 3), [&] { return FindPopupMenu(thread) != nullptr; }))
            return Fail("the menu did not open");
        return 0;
    }
    if (command == "menu-close") {
        const DWORD thread = GetWindowThreadProcessId(main, nullptr);
        // The window's default handling of WM_CANCELMODE ends the menu mode it is in.
        PostMessageA(main, WM_CANCELMODE, 0, 0);
        if (!WaitUntil(MsArgument(argc, argv, 2), [&] { return FindPopupMenu(thread) == nullptr; }))
            return Fail("the menu stayed open");
        return Send(main, WM_NULL, 0, 0) ? 0 : Fail("the window does not answer");
    }
    if (command == "minimize" || command == "restore") {
        PostMessageA(main, WM_SYSCOMMAND, command == "minimize" ? SC_MINIMIZE : SC_RESTORE, 0);
        const bool wanted = command == "minimize";
        if (!WaitUntil(kDefaultWaitMs, [&] { return (IsIconic(main) != 0) == wanted; }))
            return Fail("the window did not change");
        return Send(main, WM_NULL, 0, 0) ? 0 : Fail("the window does not answer");
    }
    if (command == "list-click" && argc >= 4) return ClickList(main, std::atoi(argv[2]), argv[3][0]);
    if (command == "top-row") {
        DWORD_PTR row = 0;
        if (!Send(GetDlgItem(main, kAccountListId), LVM_GETTOPINDEX, 0, 0, &row))
            return Fail("the account list does not answer");
        std::printf("%d\n", static_cast<int>(static_cast<INT_PTR>(row)));
        return 0;
    }
    if (command == "selected") {
        DWORD_PTR row = 0;
        if (!Send(GetDlgItem(main, kAccountListId), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED, &row))
            return Fail("the account list does not answer");
        std::printf("%d\n", static_cast<int>(static_cast<INT_PTR>(row)));
        return 0;
    }
    if (command == "enabled" && argc >= 3) {
        HWND control = GetDlgItem(main, std::atoi(argv[2]));
        if (!control) return Fail("no control " + std::string(argv[2]));
        std::printf("%d\n", IsWindowEnabled(control) ? 1 : 0);
        return 0;
    }
    if (command == "type" && argc >= 4) {
        HWND edit = GetDlgItem(main, std::atoi(argv[2]));
        if (!edit) return Fail("no control " + std::string(argv[2]));
        // Typed characters, as the keyboard gives them, so the control counts them as the user's.
        if (!Send(edit, EM_SETSEL, 0, -1)) return Fail("the control does not answer");
        for (const char* c = argv[3]; *c; ++c) PostMessageA(edit, WM_CHAR, static_cast<unsigned char>(*c), 1);
        return Send(edit, WM_NULL, 0, 0) ? 0 : Fail("the control does not answer");
    }
    if (command == "post-click" && argc >= 3) {
        HWND control = GetDlgItem(main, std::atoi(argv[2]));
        if (!control) return Fail("no control " + std::string(argv[2]));
        RECT client{};
        GetClientRect(control, &client);
        const LPARAM where = MAKELPARAM(client.right / 2, client.bottom / 2);
        PostMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, where);
        PostMessageA(control, WM_LBUTTONUP, 0, where);
        if (argc >= 4 && std::string(argv[3]) == "d") {
            PostMessageA(control, WM_LBUTTONDBLCLK, MK_LBUTTON, where);
            PostMessageA(control, WM_LBUTTONUP, 0, where);
        }
        return Send(main, WM_NULL, 0, 0) ? 0 : Fail("the window does not answer");
    }
    if (command == "mouse" && argc >= 4) return SetCursorPos(std::atoi(argv[2]), std::atoi(argv[3])) ? 0 : Fail("SetCursorPos failed");
    if (command == "controls-version") {
        // Only the buttons of common controls 6 tell their ideal size (BCM_GETIDEALSIZE).
        HWND button = GetDlgItem(main, kUpdateNowId);
        CRemoteBlock block(button, sizeof(SIZE));
        SIZE ideal{};
        DWORD_PTR answered = 0;
        if (!block.Ok() || !block.Write(&ideal, sizeof ideal) ||
            !Send(button, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(block.Address()), &answered))
            return Fail("the button does not answer");
        std::printf("%d\n", answered ? 6 : 5);
        return 0;
    }
    if (command == "dialogs") {
        for (HWND window : OtherWindows(main)) {
            char title[128] = "";
            GetWindowTextA(window, title, sizeof title);
            std::printf("%s\n", title);
        }
        return 0;
    }
    if (command == "dismiss-dialogs") {
        for (HWND window : OtherWindows(main)) PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
        if (!WaitUntil(MsArgument(argc, argv, 2), [&] { return OtherWindows(main).empty(); }))
            return Fail("a window stayed open");
        return 0;
    }
    if (command == "paint") {
        RedrawWindow(main, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        // Answered only after the messages already queued for the window.
        return Send(main, WM_NULL, 0, 0) ? 0 : Fail("the window does not answer");
    }
    const int tools = RunToolsCommand(main, command, argc, argv);
    if (tools >= 0) return tools;
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (RecordAsEditor()) return 0;
    // Plain "\n" line ends for the shell scripts that read the output.
    _setmode(_fileno(stdout), _O_BINARY);
    const int status = Run(argc, argv);
    if (status == 2) std::fprintf(stderr, "driver: bad usage (see the head of UiDriver.cpp)\n");
    std::fflush(stdout);
    return status;
}
