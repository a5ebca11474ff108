// ui/win32/AccountDialogWindow.cpp — the account dialog's window: moves notifications to the
// presenter, and after the presenter has shown or hidden entries lays the dialog out again. UI thread.
#include "ui/win32/AccountDialogWindow.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "resource.h"
#include "ui/AccountDialog.h"
#include "ui/win32/Win32DialogView.h"

namespace {

// The dialog from the top down, in dialog units: each line's controls, its height and the space
// above it. A line whose main control (the last listed) is hidden takes no room, so the lines
// below move up and the dialog gets shorter.
struct CLine {
    std::vector<int> Ids;
    int Height;
    int Gap;
};
const CLine kLines[] = {
    {{IDC_ACC_SERVICE}, 14, 7},
    {{IDC_ACC_USERNAME_LABEL, IDC_ACC_USERNAME}, 14, 4},
    {{IDC_ACC_PASSWORD_LABEL, IDC_ACC_PASSWORD}, 14, 4},
    {{IDC_ACC_HOSTNAME_LABEL, IDC_ACC_SUFFIX, IDC_ACC_HOSTNAME}, 14, 4},
    {{IDC_ACC_ZONE_LABEL, IDC_ACC_ZONE}, 14, 4},
    {{IDC_ACC_URL_LABEL, IDC_ACC_URL}, 14, 4},
    {{IDC_ACC_MARKERS_LABEL, IDC_ACC_MARKERS}, 14, 4},
    {{IDC_ACC_PREVIEW_LABEL, IDC_ACC_PREVIEW}, 14, 4},
    {{IDC_ACC_ACTIVE}, 10, 6},
    {{IDC_ACC_IPV6}, 10, 4},
    {{IDC_ACC_IPV6_NOTE}, 8, 2},
    {{IDCANCEL, IDOK}, 14, 8},
};
constexpr int kBottomMargin = 7;
constexpr int kLabelOffset = 2;  // a label stands this far below the top of its edit
constexpr int kLabelGap = 3;     // between the widest label and the column of entries

// The labels of the left column (the "Service:" label never changes and keeps its place).
const int kLabels[] = {IDC_ACC_USERNAME_LABEL, IDC_ACC_PASSWORD_LABEL, IDC_ACC_HOSTNAME_LABEL,
                       IDC_ACC_ZONE_LABEL,     IDC_ACC_URL_LABEL,      IDC_ACC_MARKERS_LABEL,
                       IDC_ACC_PREVIEW_LABEL};
// The entries in the column right of the labels: they give way to a wide label, keeping their
// right edge (fields) or their width (check boxes and the note).
const int kColumnFields[] = {IDC_ACC_SERVICE, IDC_ACC_USERNAME, IDC_ACC_PASSWORD, IDC_ACC_HOSTNAME,
                             IDC_ACC_ZONE,    IDC_ACC_URL,      IDC_ACC_MARKERS,  IDC_ACC_PREVIEW};
const int kColumnBoxes[] = {IDC_ACC_ACTIVE, IDC_ACC_IPV6, IDC_ACC_IPV6_NOTE};

struct CAccountDialogRun {
    const CServiceTable& Table;
    CAccount& Account;
    bool IsNew;
    std::unique_ptr<CWin32DialogView> View;
    std::unique_ptr<CAccountDialog> Logic;
    bool Filling = false;  // controls are being filled: their change notices are not the user's
    std::map<int, RECT> Template;  // each control's place as the template has it, client pixels
    bool Placed = false;           // laid out once (the dialog was centred for its template size)
};

RECT PlaceOf(HWND window, int id) {
    RECT rect{};
    HWND item = GetDlgItem(window, id);
    if (!item) return rect;
    GetWindowRect(item, &rect);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

bool IsShown(HWND window, int id) {
    HWND item = GetDlgItem(window, id);
    return item && (GetWindowLongPtrA(item, GWL_STYLE) & WS_VISIBLE) != 0;
}

int TextWidth(HWND item) {
    char text[128] = "";
    const int length = GetWindowTextA(item, text, sizeof text);
    HDC dc = GetDC(item);
    if (!dc) return 0;
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(item, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32A(dc, text, length, &size);
    SelectObject(dc, old);
    ReleaseDC(item, dc);
    return size.cx;
}

// Dialog units down to client pixels.
int Pixels(HWND window, int units) {
    RECT rect{0, 0, 0, units};
    MapDialogRect(window, &rect);
    return rect.bottom;
}

void Move(HWND window, int id, int left, int top, int width) {
    HWND item = GetDlgItem(window, id);
    if (!item) return;
    RECT now{};
    GetWindowRect(item, &now);
    int height = now.bottom - now.top;
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    char className[16] = "";
    GetClassNameA(item, className, sizeof className);
    if (width == now.right - now.left) {
        flags |= SWP_NOSIZE;
    } else if (lstrcmpiA(className, "ComboBox") == 0) {
        // A drop-down list's window height is that of its open list: keep it.
        RECT dropped{};
        SendMessageA(item, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
        if (dropped.bottom > dropped.top) height = dropped.bottom - dropped.top;
    }
    SetWindowPos(item, nullptr, left, top, width, height, flags);
}

// Lays the controls out for the entries now shown: the label column as wide as its widest shown
// label (never narrower than the template's), the lines packed from the top, the dialog's height
// to fit. The eleven rows' entries come out where the template has them.
void Arrange(HWND window, CAccountDialogRun& run) {
    if (run.Template.empty()) {
        for (const CLine& line : kLines)
            for (int id : line.Ids) run.Template[id] = PlaceOf(window, id);
    }
    const RECT& service = run.Template[IDC_ACC_SERVICE];
    const RECT& firstLabel = run.Template[IDC_ACC_USERNAME_LABEL];
    int widest = 0;
    for (int id : kLabels)
        if (IsShown(window, id)) widest = std::max(widest, TextWidth(GetDlgItem(window, id)));
    const int column = std::max<int>(service.left, firstLabel.left + widest + Pixels(window, kLabelGap));
    const int shift = column - service.left;

    int top = 0;  // dialog units, turned into pixels per control so the template's places come out
    for (const CLine& line : kLines) {
        if (!IsShown(window, line.Ids.back())) continue;
        top += line.Gap;
        for (int id : line.Ids) {
            const RECT& place = run.Template[id];
            int left = place.left;
            int width = place.right - place.left;
            const bool isLabel = std::find(std::begin(kLabels), std::end(kLabels), id) != std::end(kLabels);
            if (isLabel) width = std::max(width, column - Pixels(window, kLabelGap) - left);
            if (std::find(std::begin(kColumnFields), std::end(kColumnFields), id) != std::end(kColumnFields)) {
                left += shift;
                width -= shift;
            } else if (std::find(std::begin(kColumnBoxes), std::end(kColumnBoxes), id) != std::end(kColumnBoxes)) {
                left += shift;
            }
            Move(window, id, left, Pixels(window, top + (isLabel ? kLabelOffset : 0)), width);
        }
        top += line.Height;
    }
    top += kBottomMargin;

    RECT client{}, frame{};
    GetClientRect(window, &client);
    GetWindowRect(window, &frame);
    const int grow = Pixels(window, top) - (client.bottom - client.top);
    // The dialog was centred for the template's height: the first layout keeps that centre.
    const int up = run.Placed ? 0 : grow / 2;
    run.Placed = true;
    SetWindowPos(window, nullptr, frame.left, frame.top - up, frame.right - frame.left, frame.bottom - frame.top + grow,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(window, nullptr, TRUE);
}

// The edits whose text the preview of a URL of the user's own shows.
bool FeedsPreview(int id) {
    return id == IDC_ACC_USERNAME || id == IDC_ACC_PASSWORD || id == IDC_ACC_HOSTNAME || id == IDC_ACC_URL ||
           id == IDC_ACC_MARKERS;
}

INT_PTR Handle(HWND window, CAccountDialogRun& run, UINT message, WPARAM wParam) {
    switch (message) {
    case WM_INITDIALOG:
        run.View.reset(new CWin32DialogView(window,
                                            {{kCtlService, IDC_ACC_SERVICE},
                                             {kCtlUserName, IDC_ACC_USERNAME},
                                             {kCtlPassword, IDC_ACC_PASSWORD},
                                             {kCtlHostName, IDC_ACC_HOSTNAME},
                                             {kCtlSuffix, IDC_ACC_SUFFIX},
                                             {kCtlActive, IDC_ACC_ACTIVE},
                                             {kCtlHint, IDC_ACC_HINT},
                                             {kCtlZone, IDC_ACC_ZONE},
                                             {kCtlUpdateUrl, IDC_ACC_URL},
                                             {kCtlMarkers, IDC_ACC_MARKERS},
                                             {kCtlUrlPreview, IDC_ACC_PREVIEW},
                                             {kCtlIPv6, IDC_ACC_IPV6},
                                             {kCtlIPv6Note, IDC_ACC_IPV6_NOTE}},
                                            {{kCtlUserName, IDC_ACC_USERNAME_LABEL},
                                             {kCtlPassword, IDC_ACC_PASSWORD_LABEL},
                                             {kCtlHostName, IDC_ACC_HOSTNAME_LABEL},
                                             {kCtlZone, IDC_ACC_ZONE_LABEL},
                                             {kCtlUpdateUrl, IDC_ACC_URL_LABEL},
                                             {kCtlMarkers, IDC_ACC_MARKERS_LABEL},
                                             {kCtlUrlPreview, IDC_ACC_PREVIEW_LABEL}}));
        run.Logic.reset(new CAccountDialog(*run.View, run.Table, run.Account,
                                           run.IsNew ? kNewAccountCaption : kEditAccountCaption));
        run.Filling = true;
        run.Logic->Initialise();
        run.Filling = false;
        Arrange(window, run);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        if (!run.Logic) return FALSE;
        if (id == IDC_ACC_SERVICE && code == CBN_SELCHANGE) {
            run.Filling = true;
            run.Logic->OnServiceChanged(run.View->GetListSelection(kCtlService));
            run.Filling = false;
            Arrange(window, run);
        } else if (code == EN_CHANGE && FeedsPreview(id) && !run.Filling) {
            if (id == IDC_ACC_USERNAME) run.Logic->OnUserNameChanged();
            run.Logic->OnEntriesChanged();
        } else if (id == IDOK) {
            if (run.Logic->OnOk()) EndDialog(window, IDOK);
        } else if (id == IDCANCEL) {
            EndDialog(window, IDCANCEL);
        } else {
            return FALSE;
        }
        return TRUE;
    }
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) SetWindowLongPtrA(window, DWLP_USER, lParam);
    auto* run = reinterpret_cast<CAccountDialogRun*>(GetWindowLongPtrA(window, DWLP_USER));
    if (!run) return FALSE;
    // Nothing may cross into the dialog manager.
    try {
        return Handle(window, *run, message, wParam);
    } catch (...) {
        return FALSE;
    }
}

}  // namespace

bool RunAccountDialogWindow(HINSTANCE instance, HWND owner, const CServiceTable& table, CAccount& account,
                            bool isNew) {
    CAccountDialogRun run{table, account, isNew, nullptr, nullptr};
    const INT_PTR result = DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_ACCOUNT), owner, DialogProc,
                                           reinterpret_cast<LPARAM>(&run));
    return result == IDOK;
}
