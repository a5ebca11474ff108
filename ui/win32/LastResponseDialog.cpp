// ui/win32/LastResponseDialog.cpp — the last-response window; UI thread only. It draws what it is
// given: the caption (when not empty), the label and the reply in a read-only, monospaced,
// scrollable edit box.
#include "ui/win32/LastResponseDialog.h"

#include "resource.h"

namespace {

struct CDialogData {
    const CLastResponseTexts* Texts = nullptr;
    HFONT Monospaced = nullptr;
};

// A fixed-pitch font of the dialog font's height, so columns of a reply line up.
HFONT CreateMonospacedFont(HWND dialog) {
    HFONT dialogFont = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
    LOGFONTA shape{};
    if (!dialogFont || !GetObjectA(dialogFont, sizeof shape, &shape)) shape.lfHeight = -11;
    LOGFONTA font{};
    font.lfHeight = shape.lfHeight;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    lstrcpynA(font.lfFaceName, "Courier New", LF_FACESIZE);
    return CreateFontIndirectA(&font);
}

void Initialise(HWND dialog, CDialogData& data) {
    const CLastResponseTexts& texts = *data.Texts;
    if (!texts.Caption.empty()) SetWindowTextA(dialog, texts.Caption.c_str());
    SetDlgItemTextA(dialog, IDC_LASTRESPONSE_LABEL, texts.Label.c_str());
    HWND edit = GetDlgItem(dialog, IDC_LASTRESPONSE_TEXT);
    data.Monospaced = CreateMonospacedFont(dialog);
    if (data.Monospaced) SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(data.Monospaced), FALSE);
    // The largest limit an edit box takes, so nothing of a long reply is cut.
    SendMessageA(edit, EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
    SetWindowTextA(edit, texts.Body.c_str());
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        Initialise(dialog, *reinterpret_cast<CDialogData*>(lParam));
        // The focus on OK: the edit box, given the focus, would select the whole reply.
        SetFocus(GetDlgItem(dialog, IDOK));
        return FALSE;
    }
    case WM_CTLCOLORSTATIC:
        // The reply reads like a document: window colours, not the grey of a read-only box.
        if (reinterpret_cast<HWND>(lParam) == GetDlgItem(dialog, IDC_LASTRESPONSE_TEXT)) {
            HDC context = reinterpret_cast<HDC>(wParam);
            SetTextColor(context, GetSysColor(COLOR_WINDOWTEXT));
            SetBkColor(context, GetSysColor(COLOR_WINDOW));
            return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_WINDOW));
        }
        return FALSE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

}  // namespace

void RunLastResponseDialog(HINSTANCE instance, HWND owner, const CLastResponseTexts& texts) {
    CDialogData data;
    data.Texts = &texts;
    DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_LASTRESPONSE), owner, DialogProc,
                    reinterpret_cast<LPARAM>(&data));
    if (data.Monospaced) DeleteObject(data.Monospaced);
}
