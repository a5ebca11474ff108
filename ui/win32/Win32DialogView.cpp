// ui/win32/Win32DialogView.cpp — control access for the presenters' dialogs. UI thread.
#include "ui/win32/Win32DialogView.h"

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "app/AppTitle.h"

void CWin32DialogView::SetCaption(const std::string& text) {
    SetWindowTextA(Window, text.c_str());
}

// Yields null for a presenter control missing from the table, so every setter below quietly does
// nothing for it and every getter returns its empty value.
HWND CWin32DialogView::Item(int control) const {
    const auto found = Controls.find(control);
    return found == Controls.end() ? nullptr : GetDlgItem(Window, found->second);
}

// Linear scan of the mapped resource ids; the lowest presenter number mapped to resourceId wins,
// and 0 means none.
int CWin32DialogView::ControlOf(int resourceId) const {
    for (const auto& entry : Controls)
        if (entry.second == resourceId) return entry.first;
    return 0;
}

void CWin32DialogView::SetText(int control, const std::string& text) {
    if (HWND item = Item(control)) SetWindowTextA(item, text.c_str());
}

std::string CWin32DialogView::GetText(int control) {
    HWND item = Item(control);
    if (!item) return std::string();
    const int length = GetWindowTextLengthA(item);
    // Zero-filled buffer two chars longer than the reported length; GetWindowTextA copies at most
    // length characters plus a terminator, and the string stops at the first NUL. Example: length
    // 5 gives 7 bytes, text in the first 5, NUL after it.
    std::vector<char> buffer(static_cast<size_t>(length) + 2, '\0');
    GetWindowTextA(item, buffer.data(), length + 1);
    return std::string(buffer.data());
}

void CWin32DialogView::SetLimit(int control, int characters) {
    if (HWND item = Item(control)) SendMessageA(item, EM_LIMITTEXT, static_cast<WPARAM>(characters), 0);
}

void CWin32DialogView::SetCheck(int control, bool checked) {
    if (HWND item = Item(control)) SendMessageA(item, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool CWin32DialogView::GetCheck(int control) {
    HWND item = Item(control);
    return item && SendMessageA(item, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void CWin32DialogView::Enable(int control, bool enabled) {
    if (HWND item = Item(control)) EnableWindow(item, enabled ? TRUE : FALSE);
}

void CWin32DialogView::Show(int control, bool shown) {
    // SW_SHOWNA shows without activating, so focus stays put; the edit's label, if mapped, follows
    // the same state.
    if (HWND item = Item(control)) ShowWindow(item, shown ? SW_SHOWNA : SW_HIDE);
    const auto label = Labels.find(control);
    if (label != Labels.end()) ShowWindow(GetDlgItem(Window, label->second), shown ? SW_SHOWNA : SW_HIDE);
}

void CWin32DialogView::SetLabel(int control, const std::string& text) {
    const auto label = Labels.find(control);
    if (label != Labels.end()) SetDlgItemTextA(Window, label->second, text.c_str());
}

void CWin32DialogView::Focus(int control) {
    HWND item = Item(control);
    if (!item) return;
    SetFocus(item);
    // Sixteen bytes fit "Edit"; longer class names are cut short and simply won't match.
    char className[16] = {};
    GetClassNameA(item, className, sizeof className);
    if (lstrcmpiA(className, "Edit") == 0) SendMessageA(item, EM_SETSEL, 0, -1);  // ready to retype
}

void CWin32DialogView::ClearList(int control) {
    if (HWND item = Item(control)) SendMessageA(item, CB_RESETCONTENT, 0, 0);
}

void CWin32DialogView::AddListItem(int control, const std::string& text) {
    if (HWND item = Item(control)) SendMessageA(item, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void CWin32DialogView::SelectListItem(int control, int index) {
    if (HWND item = Item(control)) SendMessageA(item, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

int CWin32DialogView::GetListSelection(int control) {
    HWND item = Item(control);
    if (!item) return -1;
    const LRESULT selected = SendMessageA(item, CB_GETCURSEL, 0, 0);
    // No control and no selection both come back as -1.
    return selected == CB_ERR ? -1 : static_cast<int>(selected);
}

void CWin32DialogView::DropDownList(int control) {
    if (HWND item = Item(control)) SendMessageA(item, CB_SHOWDROPDOWN, TRUE, 0);
}

void CWin32DialogView::ShowMessage(const std::string& text, EDialogMessage kind) {
    if (kind == EDialogMessage::kProgramExclamation)
        MessageBoxA(Window, text.c_str(), ProgramBaseName().c_str(), MB_OK | MB_ICONEXCLAMATION);
    else
        MessageBoxA(Window, text.c_str(), kAppTitle, MB_OK);
}

void CWin32DialogView::SetWaitCursor(bool on) {
    if (on) {
        // SetCursor returns the previous cursor, which is kept so turning the wait cursor off can
        // restore it.
        SavedCursor = SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32514)));  // IDC_WAIT
    } else {
        // Falls back to the arrow when there was no previous cursor.
        SetCursor(SavedCursor ? SavedCursor : LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)));  // IDC_ARROW
        SavedCursor = nullptr;
    }
}

std::string ProgramBaseName() {
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A length equal to MAX_PATH means the path was cut short, so the name is left empty and the
    // fixed fallback is returned. Example: "C:\dir\tool.exe" becomes "tool".
    std::string name(path, length < MAX_PATH ? length : 0);
    const size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name.empty() ? std::string("Ulmeta") : name;
}

namespace {

// Key messages, client-area mouse messages and non-client mouse messages.
bool IsUserInput(UINT message) {
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
           (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
           (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK);
}

}  // namespace

void RunWhilePumping(const std::function<void()>& work) {
    // Manual-reset event, initially unsignalled; if it can't be made, work runs inline on this
    // thread with no pumping.
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!done) {
        work();
        return;
    }
    const HCURSOR wait = LoadCursorA(nullptr, MAKEINTRESOURCEA(32514));  // IDC_WAIT
    // work is captured by reference, which holds because the helper is joined before returning.
    std::thread helper([&work, done] {
        // Exceptions are swallowed so the event is always set and the wait loop always ends.
        try {
            work();
        } catch (...) {
        }
        SetEvent(done);
    });
    bool quit = false;
    int quitCode = 0;
    for (;;) {
        // Set again after each dispatch, since dispatched messages may change the cursor.
        SetCursor(wait);
        // Wakes on the event or on any new message in this thread's queue.
        const DWORD woke = MsgWaitForMultipleObjects(1, &done, FALSE, INFINITE, QS_ALLINPUT);
        if (woke == WAIT_OBJECT_0) break;
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            // WM_QUIT is held back and posted again after the wait, so the outer message loop
            // still ends.
            if (message.message == WM_QUIT) {
                quit = true;
                quitCode = static_cast<int>(message.wParam);
                continue;
            }
            if (IsUserInput(message.message)) continue;  // no clicks into the waiting sheet
            TranslateMessage(&message);
            DispatchMessageA(&message);
            SetCursor(wait);
        }
    }
    // Join before closing the event, so the helper never signals a closed handle.
    helper.join();
    CloseHandle(done);
    if (quit) PostQuitMessage(quitCode);
}
