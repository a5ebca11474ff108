// ui/win32/OptionsSheetWindow.cpp — the options sheet's windows: they move notifications to the
// page presenters and nothing else. UI thread.
#include "ui/win32/OptionsSheetWindow.h"

#include <commctrl.h>

#include <map>
#include <memory>

#include "resource.h"
#include "ui/win32/Win32DialogView.h"

namespace {

// The blocking requests of the pages, run off the UI thread while it keeps dispatching.
class CPumpingServices : public IOptionsServices {
public:
    // Wraps the page services so that the requests that wait on the network go through
    // RunWhilePumping; the page presenters see the same interface.
    explicit CPumpingServices(IOptionsServices& inner) : Inner(inner) {}
    void FetchTestPage(const std::string& url, std::string& page, std::string& errorText) override {
        // The lambdas capture by reference, so page, errorText and result are filled before
        // RunWhilePumping returns.
        RunWhilePumping([&] { Inner.FetchTestPage(url, page, errorText); });
    }
    std::vector<std::string> ScanPageAddresses(const std::string& page) override {
        // Scanning a page that is already fetched is passed straight through, not pumped.
        return Inner.ScanPageAddresses(page);
    }
    CSendResult SendTestMessage(const std::string& server, const std::string& address) override {
        CSendResult result;
        RunWhilePumping([&] { result = Inner.SendTestMessage(server, address); });
        return result;
    }
    CSendResult SendTestMail(const StoreValues& typed) override {
        CSendResult result;
        RunWhilePumping([&] { result = Inner.SendTestMail(typed); });
        return result;
    }
    CSendResult TestWebhook(const std::string& url) override {
        CSendResult result;
        RunWhilePumping([&] { result = Inner.TestWebhook(url); });
        return result;
    }

private:
    // Not owned; it must outlive the sheet, which holds only while RunOptionsSheetWindow runs.
    IOptionsServices& Inner;
};

// A page's dialog template and its map from the presenter's control numbers to the template's item
// ids.
struct CPageInfo {
    int Template;
    std::map<int, int> Controls;
};

// Entries are in page order, so index is the page number COptionsSheet uses; it is not
// range-checked and must be below kPageCount.
const CPageInfo& PageInfo(int index) {
    static const CPageInfo pages[kPageCount] = {
        {IDD_PAGE_GENERAL,
         {{kCtlInterval, IDC_GEN_INTERVAL},
          {kCtlLogToFile, IDC_GEN_LOGTOFILE},
          {kCtlStartUpdating, IDC_GEN_STARTUPDATING},
          {kCtlMinimizeToTray, IDC_GEN_MINIMIZE},
          {kCtlUseHttps, IDC_GEN_USEHTTPS},
          {kCtlRunAtLogon, IDC_GEN_RUNATLOGON}}},
        {IDD_PAGE_DETECTION,
         {{kCtlRasOnly, IDC_DET_RASONLY},
          {kCtlMethodLocal, IDC_DET_LOCAL},
          {kCtlMethodExternal, IDC_DET_EXTERNAL},
          {kCtlMethodProvided, IDC_DET_PROVIDED},
          {kCtlMethodCustom, IDC_DET_CUSTOM},
          {kCtlProvidedIp, IDC_DET_PROVIDEDIP},
          {kCtlCustomUrl, IDC_DET_URL},
          {kCtlSelectIp, IDC_DET_SELECTIP},
          {kCtlTest, IDC_DET_TEST},
          {kCtlIPv6Off, IDC_DET_V6OFF},
          {kCtlIPv6Local, IDC_DET_V6LOCAL},
          {kCtlIPv6Page, IDC_DET_V6PAGE},
          {kCtlIPv6Url, IDC_DET_V6URL}}},
        {IDD_PAGE_PROXY, {{kCtlUseProxy, IDC_PRX_USE}, {kCtlProxyServer, IDC_PRX_SERVER}, {kCtlProxyPort, IDC_PRX_PORT}}},
        {IDD_PAGE_OFFLINE, {{kCtlOfflineIp, IDC_OFF_IP}, {kCtlGoOfflineOnExit, IDC_OFF_ONEXIT}}},
        {IDD_PAGE_EMAIL,
         {{kCtlSmtpServer, IDC_MAIL_SERVER},
          {kCtlEmail, IDC_MAIL_ADDRESS},
          {kCtlNotifyIp, IDC_MAIL_NOTIFYIP},
          {kCtlNotifyError, IDC_MAIL_NOTIFYERROR},
          {kCtlSendTest, IDC_MAIL_SENDTEST},
          {kCtlSmtpPort, IDC_MAIL_PORT},
          {kCtlSmtpSecurity, IDC_MAIL_SECURITY},
          {kCtlSmtpUser, IDC_MAIL_USER},
          {kCtlSmtpPassword, IDC_MAIL_PASSWORD},
          {kCtlWebhookUrl, IDC_MAIL_WEBHOOK},
          {kCtlTestWebhook, IDC_MAIL_TESTHOOK}}},
        {IDD_PAGE_GUARD, {{kCtlUseGuard, IDC_GRD_USE}, {kCtlGuardUrl, IDC_GRD_URL}, {kCtlNotifyGuard, IDC_GRD_NOTIFY}}},
    };
    return pages[index];
}

struct CSheetRun;

// The state of one page window, reached through DWLP_USER; Sheet points back to the run that owns
// it.
struct CPageRun {
    CSheetRun* Sheet = nullptr;
    int Index = 0;
    std::unique_ptr<CWin32DialogView> View;
    bool Filling = false;  // controls are being filled: their change notices are not the user's
};

// Lives on RunOptionsSheetWindow's stack for the whole modal sheet; every page's lParam points
// into its Pages array.
struct CSheetRun {
    HINSTANCE Instance;
    COptionsSheet Logic;
    CPageRun Pages[kPageCount];
    bool Accepted = false;
    CSheetRun(HINSTANCE instance, const CSettings& live, IOptionsServices& services)
        : Instance(instance), Logic(live, services) {}
};

// The General page's tips: shown while the pointer rests on a check box; texts from the string table.
void AddGeneralTips(HINSTANCE instance, HWND page) {
    // The tooltip window is owned by the page, so it goes away with the page.
    HWND tips = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, page, nullptr, instance, nullptr);
    if (!tips) return;
    const struct {
        int Control;
        int Text;
    } items[] = {{IDC_GEN_LOGTOFILE, IDS_TIP_LOGTOFILE},
                 {IDC_GEN_STARTUPDATING, IDS_TIP_STARTUPDATING},
                 {IDC_GEN_MINIMIZE, IDS_TIP_MINIMIZE},
                 {IDC_GEN_USEHTTPS, IDS_TIP_USEHTTPS},
                 {IDC_GEN_RUNATLOGON, IDS_TIP_RUNATLOGON}};
    for (const auto& item : items) {
        TOOLINFOA info{};
        // The V2 size leaves out fields that older common controls would reject.
        info.cbSize = TTTOOLINFOA_V2_SIZE;  // accepted by every version of the common controls
        // TTF_IDISHWND makes uId the control's window handle; TTF_SUBCLASS lets the tooltip watch
        // that control's mouse messages itself.
        info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        info.hwnd = page;
        info.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(page, item.Control));
        info.hinst = instance;
        // With hinst set, a resource id in lpszText makes the tooltip load the text from the
        // string table.
        info.lpszText = MAKEINTRESOURCEA(item.Text);
        SendMessageA(tips, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info));
    }
    SendMessageA(tips, TTM_ACTIVATE, TRUE, 0);
}

void OnCommand(CPageRun& run, int id, int code) {
    COptionsSheet& sheet = run.Sheet->Logic;
    switch (id) {
    case IDC_DET_LOCAL:
    case IDC_DET_EXTERNAL:
    case IDC_DET_PROVIDED:
    case IDC_DET_CUSTOM:
        // Relies on the four method buttons having consecutive ids: IDC_DET_LOCAL gives method 1,
        // IDC_DET_EXTERNAL 2, up to 4 for IDC_DET_CUSTOM.
        if (code == BN_CLICKED) sheet.Detection().OnMethod(id - IDC_DET_LOCAL + 1);
        break;
    case IDC_DET_URL:
        // Text set while the page is being filled is not reported as the user's edit.
        if (code == EN_CHANGE && !run.Filling) sheet.Detection().OnUrlChanged();
        break;
    case IDC_DET_TEST:
        if (code == BN_CLICKED) sheet.Detection().OnTest();
        break;
    case IDC_DET_V6OFF:
    case IDC_DET_V6LOCAL:
    case IDC_DET_V6PAGE:
        // Likewise relies on consecutive ids: the IPv6 choice is 0 for off, 1 for local, 2 for a
        // page.
        if (code == BN_CLICKED) sheet.Detection().OnIPv6Choice(id - IDC_DET_V6OFF);
        break;
    case IDC_PRX_USE:
        if (code == BN_CLICKED) sheet.Proxy().OnUseProxy();
        break;
    case IDC_MAIL_SENDTEST:
        if (code == BN_CLICKED) sheet.Email().OnSendTest();
        break;
    case IDC_MAIL_TESTHOOK:
        if (code == BN_CLICKED) sheet.Email().OnTestWebhook();
        break;
    default:
        break;
    }
}

// Returns TRUE for what it handles; page results for notifications go through DWLP_MSGRESULT, not
// the return value.
INT_PTR HandlePage(HWND window, CPageRun& run, UINT message, WPARAM wParam, LPARAM lParam) {
    COptionsPage& page = run.Sheet->Logic.Page(run.Index);
    switch (message) {
    case WM_INITDIALOG:
        run.View.reset(new CWin32DialogView(window, PageInfo(run.Index).Controls));
        run.Filling = true;
        page.Initialise(*run.View);
        run.Filling = false;
        if (run.Index == kPageGeneral) AddGeneralTips(run.Sheet->Instance, window);
        return TRUE;
    case WM_COMMAND:
        // Commands that arrive before WM_INITDIALOG built the view are ignored.
        if (run.View) OnCommand(run, LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_NOTIFY: {
        const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->code == PSN_KILLACTIVE) {
            // The sheet reads FALSE as leaving the page allowed and TRUE as staying on it, so a
            // page whose KillActive fails keeps the focus.
            SetWindowLongPtrA(window, DWLP_MSGRESULT, page.KillActive() ? FALSE : TRUE);
            return TRUE;
        }
        if (header->code == PSN_APPLY) {
            // Every page that has been created gets PSN_APPLY on OK; one is enough to mark the
            // sheet accepted.
            page.Ok();
            run.Sheet->Accepted = true;
            SetWindowLongPtrA(window, DWLP_MSGRESULT, PSNRET_NOERROR);
            return TRUE;
        }
        return FALSE;
    }
    default:
        return FALSE;
    }
}

INT_PTR CALLBACK PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A property page's WM_INITDIALOG carries its PROPSHEETPAGEA, whose lParam is this page's
    // CPageRun.
    if (message == WM_INITDIALOG) {
        const auto* sheetPage = reinterpret_cast<const PROPSHEETPAGEA*>(lParam);
        SetWindowLongPtrA(window, DWLP_USER, sheetPage->lParam);
    }
    auto* run = reinterpret_cast<CPageRun*>(GetWindowLongPtrA(window, DWLP_USER));
    // Messages that come before WM_INITDIALOG find no run and go to the default handling.
    if (!run) return FALSE;
    // Nothing may cross into the dialog manager.
    try {
        return HandlePage(window, *run, message, wParam, lParam);
    } catch (...) {
        return FALSE;
    }
}

}  // namespace

bool RunOptionsSheetWindow(HINSTANCE instance, HWND owner, CSettings& settings, IOptionsServices& services) {
    // The tab classes are for the sheet, the bar classes include the tooltips of the General page.
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_TAB_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    CPumpingServices pumping(services);
    // The presenters get the pumping wrapper, so their test requests keep the sheet repainting and
    // responsive.
    CSheetRun run(instance, settings, pumping);
    PROPSHEETPAGEA pages[kPageCount] = {};
    for (int i = 0; i < kPageCount; ++i) {
        run.Pages[i].Sheet = &run;
        run.Pages[i].Index = i;
        pages[i].dwSize = sizeof(PROPSHEETPAGEA);
        pages[i].dwFlags = PSP_DEFAULT;
        pages[i].hInstance = instance;
        pages[i].pszTemplate = MAKEINTRESOURCEA(PageInfo(i).Template);
        pages[i].pfnDlgProc = PageProc;
        pages[i].lParam = reinterpret_cast<LPARAM>(&run.Pages[i]);
    }
    PROPSHEETHEADERA header{};
    header.dwSize = sizeof(PROPSHEETHEADERA);
    // With no Apply button, PSN_APPLY comes only from OK, so Accepted means the sheet was closed
    // with OK.
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
    header.hwndParent = owner;
    header.hInstance = instance;
    header.pszCaption = COptionsSheet::Caption();
    header.nPages = kPageCount;
    header.nStartPage = kPageGeneral;
    header.ppsp = pages;
    const INT_PTR result = PropertySheetA(&header);
    // A failed or cancelled sheet, or one where no page applied, leaves the caller's settings
    // untouched.
    if (result <= 0 || !run.Accepted) return false;
    // Only now are the edited settings copied back to the caller.
    settings = run.Logic.Result();
    return true;
}
