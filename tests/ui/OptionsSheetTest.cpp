// tests/ui/OptionsSheetTest.cpp — the options sheet and its pages against in-memory views: every
// page's initialise, leave and OK rules, the untested-URL rule through edit/test/select/OK
// sequences, the proxy-port checks, the address checks, pages never shown, and the custom-URL
// test against a loopback page with several addresses.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/IpText.h"
#include "support/FakeSmtpServer.h"
#include "support/LoopbackServer.h"
#include "ui/MemoryDialogView.h"
#include "ui/OptionsServices.h"
#include "ui/OptionsSheet.h"

namespace {

// Plays the network: the test page and the test message, recording what was asked.
class CFakeOptionsServices : public IOptionsServices {
public:
    // Records the URL as passed and hands back whatever Page and ErrorText the test set, both at
    // once if both are set.
    void FetchTestPage(const std::string& url, std::string& page, std::string& errorText) override {
        FetchedUrls.push_back(url);
        page = Page;
        errorText = ErrorText;
    }
    std::vector<std::string> ScanPageAddresses(const std::string& page) override {
        // The scanner itself is tested with the engine; here a page is one address per line.
        std::vector<std::string> found;
        std::istringstream lines(page);
        for (std::string line; std::getline(lines, line);)
            if (ParseDottedQuad(line) != 0) found.push_back(line);
        return found;
    }
    // Records "server|address" exactly as typed, blanks included, and always succeeds with
    // MailAnswer.
    CSendResult SendTestMessage(const std::string& server, const std::string& address) override {
        MailRequests.push_back(server + "|" + address);
        return CSendResult::Success(MailAnswer);
    }
    // Keeps the whole typed store and then goes through SendTestMessage, so one call adds to both
    // TypedMail and MailRequests.
    CSendResult SendTestMail(const StoreValues& typed) override {
        TypedMail.push_back(typed);
        return SendTestMessage(typed.SMTPServer, typed.Email);
    }
    CSendResult TestWebhook(const std::string& url) override {
        WebhookUrls.push_back(url);
        return CSendResult::Success("hook answer");
    }
    std::vector<StoreValues> TypedMail;
    std::vector<std::string> WebhookUrls;

    // The page text and error text a test sets before calling OnTest; they stay set for later
    // tests in the same rig.
    std::string Page;
    std::string ErrorText;
    std::vector<std::string> FetchedUrls;
    std::vector<std::string> MailRequests;
    std::string MailAnswer = "Test message was sent. Check your email to make sure that you have gotten the message.";
};

// The baseline stored settings. Detection method 2, custom position 2, interval 30 and proxy port
// 8080 are values later tests expect to survive untouched.
CSettings LiveSettings() {
    CSettings live;
    live.Record.CheckInterval = 30;
    live.Record.LogToFile = 0;
    live.Record.StartUpdating = 1;
    live.Record.MinimizeToTray = 0;
    live.Record.DetectionMethod = 2;
    live.Record.ProvidedIP = 0x0A000001;
    live.Record.UseProxy = 0;
    live.Record.ProxyServer = "proxy.example";
    live.Record.ProxyPort = 8080;
    live.Record.OfflineIP = 0;
    live.Store.CustomURL = "http://old.example/ip";
    live.Store.CustomURLPosition = 2;
    live.Store.SMTPServer = "smtp.example";
    live.Store.Email = "me@example.org";
    live.Store.GuardURL = "http://guard.example/";
    return live;
}

// Services and Live are declared before Sheet, which is built from both of them, so they exist
// when Sheet is built. Views holds one in-memory view per page index.
struct CSheetRig {
    CSheetRig() = default;
    // Copies the given settings into Live in place of LiveSettings() before Sheet is built from
    // them.
    explicit CSheetRig(const CSettings& live) : Live(live) {}

    CFakeOptionsServices Services;
    CSettings Live = LiveSettings();
    COptionsSheet Sheet{Live, Services};
    CMemoryDialogView Views[kPageCount];

    // Initialise fills the page's view from the sheet's working copy; after that the page counts
    // as shown.
    COptionsPage& Show(int page) {
        Sheet.Page(page).Initialise(Views[page]);
        return Sheet.Page(page);
    }
};

// Compares only the fields listed here. The submission port, security, user, password and webhook
// URL are not compared; the e-mail page test checks those directly.
bool SameSettings(const CSettings& a, const CSettings& b) {
    const SettingsRecord& x = a.Record;
    const SettingsRecord& y = b.Record;
    return x.DetectionMethod == y.DetectionMethod && x.ProvidedIP == y.ProvidedIP &&
           x.CheckInterval == y.CheckInterval && x.LogToFile == y.LogToFile &&
           x.StartUpdating == y.StartUpdating && x.MinimizeToTray == y.MinimizeToTray &&
           x.UseProxy == y.UseProxy && x.ProxyServer == y.ProxyServer && x.ProxyPort == y.ProxyPort &&
           x.GoOfflineOnExit == y.GoOfflineOnExit && x.OfflineIP == y.OfflineIP &&
           a.Store.SMTPServer == b.Store.SMTPServer && a.Store.Email == b.Store.Email &&
           a.Store.NotifyIP == b.Store.NotifyIP && a.Store.NotifyError == b.Store.NotifyError &&
           a.Store.UseGuard == b.Store.UseGuard && a.Store.NotifyGuard == b.Store.NotifyGuard &&
           a.Store.GuardURL == b.Store.GuardURL && a.Store.CustomURL == b.Store.CustomURL &&
           a.Store.CustomURLPosition == b.Store.CustomURLPosition && a.Store.RASOnly == b.Store.RASOnly &&
           a.Store.UseHTTPS == b.Store.UseHTTPS && a.Store.RunAtLogon == b.Store.RunAtLogon &&
           a.Store.DetectIPv6 == b.Store.DetectIPv6 && a.Store.IPv6URL == b.Store.IPv6URL;
}

}  // namespace

TEST(OptionsSheet, PagesInOrder) {
    CSheetRig rig;
    const char* const titles[] = {"General", "IP Detection", "Proxy", "Offline IP", "E-Mail", "URL Guard"};
    // The six expected titles are checked against page indices in order.
    for (int i = 0; i < kPageCount; ++i) EXPECT_STREQ(titles[i], rig.Sheet.Page(i).Title());
    EXPECT_STREQ("Options", COptionsSheet::Caption());
}

TEST(OptionsSheet, OkWithOnlyTheFirstPageShownLeavesEveryOtherSettingUntouched) {
    CSheetRig rig;
    // A proxy port the "Proxy" page would refuse: never shown, never checked.
    rig.Live.Record.ProxyPort = 99999;
    COptionsSheet sheet(rig.Live, rig.Services);
    CMemoryDialogView general;
    sheet.Page(kPageGeneral).Initialise(general);
    general.Type(kCtlInterval, "15");
    ASSERT_TRUE(sheet.Ok(kPageGeneral));
    CSettings want = rig.Live;
    want.Record.CheckInterval = 15;
    EXPECT_TRUE(SameSettings(want, sheet.Result()));
    for (int i = 1; i < kPageCount; ++i) EXPECT_FALSE(sheet.Page(i).Shown()) << i;
}

// The values are set away from their defaults so a round trip that dropped them would show.
TEST(OptionsSheet, EveryPageShownAndUntouchedWritesBackWhatItShowed) {
    CSheetRig rig;
    rig.Live.Record.OfflineIP = ParseDottedQuad("192.0.2.9");
    rig.Live.Store.UseHTTPS = 1;
    rig.Live.Store.NotifyGuard = 1;
    rig.Live.Store.RunAtLogon = 1;
    COptionsSheet sheet(rig.Live, rig.Services);
    // For i = 0 the page left is -1. Every switch must succeed, so each stored value a page shows
    // must pass that page's own leave check.
    for (int i = 0; i < kPageCount; ++i) ASSERT_TRUE(sheet.SwitchPage(i - 1, i, rig.Views[i])) << i;
    ASSERT_TRUE(sheet.Ok(kPageGuard));
    EXPECT_TRUE(SameSettings(rig.Live, sheet.Result()));
}

TEST(OptionsSheet, ChangesOnEveryPageReachTheResultOnlyThroughOk) {
    CSheetRig rig;
    // Every page is shown before any edit, so OK reads all six views.
    for (int i = 0; i < kPageCount; ++i) rig.Show(i);
    CMemoryDialogView* v = rig.Views;
    v[kPageGeneral].Type(kCtlInterval, "60");
    v[kPageGeneral].SetCheck(kCtlLogToFile, true);
    v[kPageGeneral].SetCheck(kCtlUseHttps, true);
    v[kPageDetection].SetCheck(kCtlRasOnly, true);
    // Choosing method 3 makes the provided-address field the one OK checks and stores.
    rig.Sheet.Detection().OnMethod(3);
    v[kPageDetection].Type(kCtlProvidedIp, " 198.51.100.4 ");
    v[kPageProxy].SetCheck(kCtlUseProxy, true);
    v[kPageProxy].Type(kCtlProxyServer, " spaced ");
    v[kPageProxy].Type(kCtlProxyPort, "3128");
    v[kPageOffline].Type(kCtlOfflineIp, "203.0.113.1");
    v[kPageOffline].SetCheck(kCtlGoOfflineOnExit, true);
    v[kPageEmail].Type(kCtlSmtpServer, "mail.example ");
    v[kPageEmail].Type(kCtlEmail, "you@example.org");
    v[kPageEmail].SetCheck(kCtlNotifyIp, true);
    v[kPageEmail].SetCheck(kCtlNotifyError, true);
    v[kPageGuard].SetCheck(kCtlUseGuard, true);
    v[kPageGuard].Type(kCtlGuardUrl, "http://watch.example/ ");
    // Before OK nothing has moved (Cancel simply drops the sheet).
    EXPECT_TRUE(SameSettings(rig.Live, rig.Sheet.Result()));

    ASSERT_TRUE(rig.Sheet.Ok(kPageGuard));
    const CSettings& r = rig.Sheet.Result();
    EXPECT_EQ(60, r.Record.CheckInterval);
    EXPECT_EQ(1, r.Record.LogToFile);
    EXPECT_EQ(1, r.Store.UseHTTPS);
    EXPECT_EQ(1, r.Store.RASOnly);
    EXPECT_EQ(3, r.Record.DetectionMethod);
    // The provided address is read with its surrounding blanks, while the proxy server, SMTP
    // server and guard URL are stored exactly as typed, blanks kept.
    EXPECT_EQ(ParseDottedQuad("198.51.100.4"), r.Record.ProvidedIP);
    EXPECT_EQ(1, r.Record.UseProxy);
    EXPECT_EQ(" spaced ", r.Record.ProxyServer);  // as typed
    EXPECT_EQ(3128, r.Record.ProxyPort);
    EXPECT_EQ(ParseDottedQuad("203.0.113.1"), r.Record.OfflineIP);
    EXPECT_EQ(1, r.Record.GoOfflineOnExit);
    EXPECT_EQ("mail.example ", r.Store.SMTPServer);  // as typed
    EXPECT_EQ("you@example.org", r.Store.Email);
    EXPECT_EQ(1, r.Store.NotifyIP);
    EXPECT_EQ(1, r.Store.NotifyError);
    EXPECT_EQ(1, r.Store.UseGuard);
    EXPECT_EQ("http://watch.example/ ", r.Store.GuardURL);
    // The custom URL was never edited: it keeps its values.
    EXPECT_EQ("http://old.example/ip", r.Store.CustomURL);
    EXPECT_EQ(2, r.Store.CustomURLPosition);
}

// "Start Ulmeta when I log on to Windows" shows the stored "RunAtLogon" and OK stores the box as
// the user left it; nothing else on the page moves with it.
TEST(OptionsSheet, GeneralPageRunAtLogonBox) {
    // All four pairs of stored value and click. A click toggles whatever the box shows, so
    // Expected is Stored flipped when Click is true.
    const struct {
        int32_t Stored;
        bool Click;  // the user toggles the box before OK
        int32_t Expected;
    } cases[] = {{0, false, 0}, {0, true, 1}, {1, false, 1}, {1, true, 0}};
    for (const auto& c : cases) {
        CSheetRig rig;
        rig.Live.Store.RunAtLogon = c.Stored;
        COptionsSheet sheet(rig.Live, rig.Services);
        CMemoryDialogView general;
        sheet.Page(kPageGeneral).Initialise(general);
        const std::string label = "stored " + std::to_string(c.Stored) + (c.Click ? ", clicked" : "");
        EXPECT_EQ(c.Stored != 0, general.GetCheck(kCtlRunAtLogon)) << label;
        if (c.Click) general.SetCheck(kCtlRunAtLogon, !general.GetCheck(kCtlRunAtLogon));
        // Before OK the working copy still holds the stored value.
        EXPECT_EQ(c.Stored, sheet.Result().Store.RunAtLogon) << label;
        ASSERT_TRUE(sheet.Ok(kPageGeneral)) << label;
        EXPECT_EQ(c.Expected, sheet.Result().Store.RunAtLogon) << label;
        CSettings want = rig.Live;
        want.Store.RunAtLogon = c.Expected;
        EXPECT_TRUE(SameSettings(want, sheet.Result())) << label;
    }
}

TEST(OptionsSheet, GeneralPageIntervalRule) {
    struct CCase {
        const char* Text;
        bool Accepted;
        int Stored;
    };
    // Accepted values run from 5 to 999999. Leading digits are read and the rest ignored ("12min"
    // gives 12, " 7" gives 7). Empty, letters, a minus sign, 1000000 and a 20-digit number are all
    // refused.
    const CCase cases[] = {{"4", false, 0},      {"", false, 0},         {"abc", false, 0},
                           {"5", true, 5},       {"999999", true, 999999}, {"1000000", false, 0},
                           {"12min", true, 12},  {" 7", true, 7},        {"-10", false, 0},
                           {"99999999999999999999", false, 0}};
    for (const CCase& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.Text + "\"");
        CSheetRig rig;
        rig.Show(kPageGeneral);
        CMemoryDialogView& view = rig.Views[kPageGeneral];
        EXPECT_EQ("30", view.GetText(kCtlInterval));
        view.Type(kCtlInterval, c.Text);
        // Focus is reset so that finding kCtlInterval focused afterwards shows the check moved it
        // there.
        view.Focused = 0;
        // Neither leaving the page nor OK gets past a refused interval.
        EXPECT_EQ(c.Accepted, rig.Sheet.SwitchPage(kPageGeneral, kPageProxy, rig.Views[kPageProxy]));
        EXPECT_EQ(c.Accepted, rig.Sheet.Ok(kPageGeneral));
        if (c.Accepted) {
            EXPECT_TRUE(view.Messages.empty());
            EXPECT_EQ(c.Stored, rig.Sheet.Result().Record.CheckInterval);
        } else {
            // Two boxes because both SwitchPage and Ok run the check and each shows the message.
            // The refused switch also leaves the Proxy page unshown, and 30 stays stored.
            ASSERT_EQ(2u, view.Messages.size());
            EXPECT_EQ("Minutes should be between 5 and 999999", view.Messages[0].Text);
            EXPECT_EQ(EDialogMessage::kPlain, view.Messages[0].Kind);
            EXPECT_EQ(kCtlInterval, view.Focused);
            EXPECT_EQ(30, rig.Sheet.Result().Record.CheckInterval);
            EXPECT_FALSE(rig.Sheet.Page(kPageProxy).Shown());
        }
    }
}

TEST(OptionsSheet, PositionEntryTexts) {
    // Position n is shown as n + 1. The suffix follows only the last digit of n + 1 (1 st, 2 nd, 3
    // rd, else th), so 10 gives "11st" and 101 gives "102nd", as pinned here.
    const std::map<int, std::string> cases = {
        {0, "Use 1st IP on the page."},   {1, "Use 2nd IP on the page."},   {2, "Use 3rd IP on the page."},
        {3, "Use 4th IP on the page."},   {9, "Use 10th IP on the page."},  {10, "Use 11st IP on the page."},
        {11, "Use 12nd IP on the page."}, {12, "Use 13rd IP on the page."}, {20, "Use 21st IP on the page."},
        {101, "Use 102nd IP on the page."}};
    for (const auto& c : cases) EXPECT_EQ(c.second, PositionEntryText(c.first)) << c.first;
}

TEST(OptionsSheet, DetectionPageInitialiseByMethod) {
    struct CCase {
        int Method;
        int WantChecked;  // radio control
        bool ProvidedEnabled;
        bool UrlEnabled;
    };
    // Methods 1 to 4 each check their own radio button; 0 and 9 fall back to Local. The provided
    // field is enabled only for 3 and the URL only for 4.
    const CCase cases[] = {{1, kCtlMethodLocal, false, false},   {2, kCtlMethodExternal, false, false},
                           {3, kCtlMethodProvided, true, false}, {4, kCtlMethodCustom, false, true},
                           {0, kCtlMethodLocal, false, false},   {9, kCtlMethodLocal, false, false}};
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.Method);
        CSheetRig rig;
        rig.Live.Record.DetectionMethod = c.Method;
        // Stored position 10 makes the list hold the single entry "Use 11st IP on the page.",
        // which is selected.
        rig.Live.Store.CustomURLPosition = 10;
        rig.Live.Store.RASOnly = 1;
        COptionsSheet sheet(rig.Live, rig.Services);
        CMemoryDialogView view;
        sheet.Page(kPageDetection).Initialise(view);
        for (int radio : {kCtlMethodLocal, kCtlMethodExternal, kCtlMethodProvided, kCtlMethodCustom})
            EXPECT_EQ(radio == c.WantChecked, view.GetCheck(radio)) << radio;
        EXPECT_EQ(c.ProvidedEnabled, view.IsEnabled(kCtlProvidedIp));
        EXPECT_EQ(c.UrlEnabled, view.IsEnabled(kCtlCustomUrl));
        // Test and the address list start disabled whatever the method, and Edited and Untested
        // both start false.
        EXPECT_FALSE(view.IsEnabled(kCtlTest));
        EXPECT_FALSE(view.IsEnabled(kCtlSelectIp));
        EXPECT_EQ("http://old.example/ip", view.GetText(kCtlCustomUrl));
        EXPECT_EQ(std::vector<std::string>{"Use 11st IP on the page."}, view.List(kCtlSelectIp).Items);
        EXPECT_EQ(0, view.GetListSelection(kCtlSelectIp));
        EXPECT_EQ("10.0.0.1", view.GetText(kCtlProvidedIp));
        EXPECT_TRUE(view.GetCheck(kCtlRasOnly));
        EXPECT_FALSE(sheet.Detection().Edited());
        EXPECT_FALSE(sheet.Detection().Untested());
        // OK keeps the method number as stored, even one this page has no button for.
        ASSERT_TRUE(sheet.Ok(kPageDetection));
        // OK stores the raw method, so 0 or 9 survive even though Local was the button shown.
        EXPECT_EQ(c.Method, sheet.Result().Record.DetectionMethod);
    }
}

// The IPv6 choice: the stored value shown (one this version does not know shows "Off" and is
// kept unless the user chooses), the page's URL edit usable only for "From this page:", a page
// that is no http(s) URL refused, and what OK stores.
TEST(OptionsSheet, DetectionPageIPv6Choice) {
    const struct {
        const char* Name;
        int32_t Stored;
        const char* StoredUrl;
        // Choose -1 keeps the shown choice; otherwise 0 means Off, 1 this machine and 2 a page.
        int Choose;        // -1: the user leaves the choice as shown
        const char* Type;  // nullptr: the URL edit is left as shown
        bool Leaves;
        int32_t WantChoice;
        const char* WantUrl;
    } cases[] = {
        {"off stays off", 0, "", -1, nullptr, true, 0, ""},
        {"this machine", 0, "", 1, nullptr, true, 1, ""},
        {"a page, trimmed", 0, "", 2, "  http://[2001:db8::1]:8080/ip  ", true, 2, "http://[2001:db8::1]:8080/ip"},
        {"https page", 1, "", 2, "HTTPS://ip6.example/", true, 2, "HTTPS://ip6.example/"},
        {"a page without URL", 0, "", 2, nullptr, false, 0, ""},
        {"not a web URL", 0, "", 2, "ftp://ip6.example/", false, 0, ""},
        {"no host", 0, "", 2, "http:///ip", false, 0, ""},
        {"a blank inside", 0, "", 2, "http://ip6.example/a b", false, 0, ""},
        {"stored page kept", 2, "http://ip6.example/", -1, nullptr, true, 2, "http://ip6.example/"},
        {"off keeps the typed page for later", 2, "http://ip6.example/", 0, nullptr, true, 0, "http://ip6.example/"},
        {"a bad URL does not matter when off", 2, "x", 0, nullptr, true, 0, "x"},
        {"unknown value kept", 7, "", -1, nullptr, true, 7, ""},
        {"unknown value replaced by a choice", 7, "", 1, nullptr, true, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        CSettings live = LiveSettings();
        live.Store.DetectIPv6 = c.Stored;
        live.Store.IPv6URL = c.StoredUrl;
        CSheetRig rig(live);
        rig.Show(kPageDetection);
        CMemoryDialogView& view = rig.Views[kPageDetection];
        // The display rule: stored values 0 to 2 are shown as they are and anything else as Off.
        // kCtlIPv6Off + shown relies on the three radio ids being consecutive.
        const int shown = c.Stored >= 0 && c.Stored <= 2 ? c.Stored : 0;
        EXPECT_TRUE(view.GetCheck(kCtlIPv6Off + shown));
        // The three checks are added as numbers, so exactly one radio is on.
        EXPECT_EQ(1, view.GetCheck(kCtlIPv6Off) + view.GetCheck(kCtlIPv6Local) + view.GetCheck(kCtlIPv6Page));
        EXPECT_EQ(shown == 2, view.IsEnabled(kCtlIPv6Url));
        EXPECT_EQ(c.StoredUrl, view.GetText(kCtlIPv6Url));
        if (c.Choose >= 0) {
            rig.Sheet.Detection().OnIPv6Choice(c.Choose);
            EXPECT_EQ(c.Choose == 2, view.IsEnabled(kCtlIPv6Url));
            EXPECT_TRUE(view.GetCheck(kCtlIPv6Off + c.Choose));
        }
        if (c.Type) view.Type(kCtlIPv6Url, c.Type);
        EXPECT_EQ(c.Leaves, rig.Sheet.Detection().KillActive());
        // On a refusal the message is kIPv6UrlText and the case ends there: OK is not tried.
        if (!c.Leaves) {
            EXPECT_EQ(std::vector<std::string>{kIPv6UrlText}, view.MessageTexts());
            continue;
        }
        EXPECT_TRUE(view.MessageTexts().empty());
        ASSERT_TRUE(rig.Sheet.Ok(kPageDetection));
        // The page URL is checked and trimmed only for choice 2. Under Off or Local a bad URL such
        // as "x" is kept as typed, and an unknown stored value such as 7 stays unless the user
        // chooses.
        EXPECT_EQ(c.WantChoice, rig.Sheet.Result().Store.DetectIPv6);
        EXPECT_EQ(c.WantUrl, rig.Sheet.Result().Store.IPv6URL);
        // The IPv4 detection is not moved by any of it.
        EXPECT_EQ(live.Record.DetectionMethod, rig.Sheet.Result().Record.DetectionMethod);
    }
}

TEST(OptionsSheet, DetectionPageEnableRulesOfTheRadioButtons) {
    CSheetRig rig;
    rig.Show(kPageDetection);
    CDetectionPage& page = rig.Sheet.Detection();
    CMemoryDialogView& view = rig.Views[kPageDetection];
    page.OnMethod(4);
    EXPECT_TRUE(view.IsEnabled(kCtlCustomUrl));
    // Test is enabled only when method 4 is chosen and the URL is untested; choosing method 4
    // alone does not make it untested.
    EXPECT_FALSE(view.IsEnabled(kCtlTest)) << "Test stays as it was while nothing is untested";
    page.OnUrlChanged();
    EXPECT_TRUE(view.IsEnabled(kCtlTest));
    page.OnMethod(3);
    EXPECT_TRUE(view.IsEnabled(kCtlProvidedIp));
    EXPECT_FALSE(view.IsEnabled(kCtlCustomUrl));
    EXPECT_FALSE(view.IsEnabled(kCtlTest));
    EXPECT_FALSE(view.IsEnabled(kCtlSelectIp));
    page.OnMethod(4);
    // Leaving method 4 disables the custom controls but does not clear the untested state, so
    // coming back re-enables Test. Method 1 disables all four controls.
    EXPECT_TRUE(view.IsEnabled(kCtlTest)) << "the URL is still untested";
    EXPECT_FALSE(view.IsEnabled(kCtlProvidedIp));
    page.OnMethod(1);
    for (int control : {kCtlProvidedIp, kCtlCustomUrl, kCtlTest, kCtlSelectIp})
        EXPECT_FALSE(view.IsEnabled(control)) << control;
}

// The untested-URL rule: a script of user steps, then whether the page can be left and what OK
// stores. Steps: "edit URL" (type a new URL), "test" (the fake page answers), "page X" (the fake
// page's text for the next test; lines of addresses), "select N", "method N".
TEST(OptionsSheet, CustomUrlIsAcceptedOnlyAfterASuccessfulTestAndAChosenPosition) {
    struct CCase {
        const char* Name;
        std::vector<std::string> Steps;
        bool WantLeave;
        std::string WantUrl;
        int WantPosition;
        std::vector<std::string> WantMessages;
    };
    // The stored URL that every refused or unsaved case must still show after OK.
    const std::string oldUrl = "http://old.example/ip";
    // One "page" step whose text holds three address lines, for the cases that choose among
    // several.
    const std::string three = "page 1.1.1.1\n2.2.2.2\n3.3.3.3";
    // Edited but untested under method 4 refuses OK. Under another method OK passes but the URL is
    // not saved. A test that finds nothing, or a failed fetch, keeps the URL untested. Editing
    // after a good test makes it untested again.
    const CCase cases[] = {
        {"edited, never tested, method 4: refused", {"method 4", "edit http://new.example/"}, false, oldUrl, 2,
         {kUntestedUrlText}},
        {"edited, never tested, another method: left, not saved",
         {"method 4", "edit http://new.example/", "method 2"}, true, oldUrl, 2, {}},
        {"tested, three found, second chosen",
         {"method 4", "edit  http://new.example/ ", three, "test", "select 1"}, true, "http://new.example/", 1,
         {kMultipleAddressesText}},
        {"tested with one address: position 0", {"method 4", "edit http://one.example/", "page 9.9.9.9", "test"},
         true, "http://one.example/", 0, {}},
        {"tested, then another method: still saved",
         {"method 4", "edit http://new.example/", three, "test", "select 2", "method 1"}, true,
         "http://new.example/", 2, {kMultipleAddressesText}},
        {"tested, edited again: untested once more",
         {"method 4", "edit http://new.example/", three, "test", "edit http://newer.example/"}, false, oldUrl, 2,
         {kMultipleAddressesText, kUntestedUrlText}},
        {"a test that finds nothing keeps it untested",
         {"method 4", "edit http://new.example/", "page no addresses here", "test"}, false, oldUrl, 2,
         {kNoAddressesText, kUntestedUrlText}},
        {"a failed fetch shows its error text",
         {"method 4", "edit http://new.example/", "page ", "error Unable to connect.", "test"}, false, oldUrl, 2,
         {"Unable to connect.", kUntestedUrlText}},
        {"an empty reply without error text says no address was found",
         {"method 4", "edit http://new.example/", "page ", "test"}, false, oldUrl, 2,
         {kNoAddressesText, kUntestedUrlText}},
        {"not edited: nothing to test, values kept", {"method 4"}, true, oldUrl, 2, {}},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.Name);
        CSheetRig rig;
        rig.Show(kPageDetection);
        CDetectionPage& page = rig.Sheet.Detection();
        CMemoryDialogView& view = rig.Views[kPageDetection];
        for (const std::string& step : c.Steps) {
            // The argument is everything after the first blank. For "test" find returns npos and
            // npos + 1 wraps to 0, so arg is the whole step and is unused. "page " leaves an empty
            // page, and "edit  x " keeps a leading blank that the stored URL loses.
            const std::string arg = step.substr(step.find(' ') + 1);
            if (step.rfind("edit ", 0) == 0) {
                view.Type(kCtlCustomUrl, arg);
                page.OnUrlChanged();
            } else if (step.rfind("page ", 0) == 0) {
                rig.Services.Page = arg;
            } else if (step.rfind("error ", 0) == 0) {
                rig.Services.ErrorText = arg;
            } else if (step == "test") {
                page.OnTest();
            } else if (step.rfind("select ", 0) == 0) {
                view.SelectListItem(kCtlSelectIp, std::stoi(arg));
            } else if (step.rfind("method ", 0) == 0) {
                page.OnMethod(std::stoi(arg));
            }
        }
        // Ok's result is the case's WantLeave: true means the page could be left and OK stored its
        // values.
        EXPECT_EQ(c.WantLeave, rig.Sheet.Ok(kPageDetection));
        if (!c.WantLeave) {
            // The user gives up: Cancel. The result is the sheet's untouched copy.
            EXPECT_EQ(oldUrl, rig.Sheet.Result().Store.CustomURL);
        }
        EXPECT_EQ(c.WantUrl, rig.Sheet.Result().Store.CustomURL);
        EXPECT_EQ(c.WantPosition, rig.Sheet.Result().Store.CustomURLPosition);
        std::vector<std::string> want;
        for (const std::string& text : c.WantMessages) want.push_back(text);
        EXPECT_EQ(want, view.MessageTexts());
        // Every message on this page, refusals and test results alike, is the plain kind.
        for (const auto& message : view.Messages) EXPECT_EQ(EDialogMessage::kPlain, message.Kind);
    }
}

TEST(OptionsSheet, TestWithSeveralAddressesDropsTheListDownAndWithOneLocksIt) {
    // One address locks the list: it stays disabled, closed and unfocused. Three drop it down and
    // focus it. Either way the first entry is selected.
    for (int count : {1, 3}) {
        SCOPED_TRACE(count);
        CSheetRig rig;
        rig.Show(kPageDetection);
        CMemoryDialogView& view = rig.Views[kPageDetection];
        rig.Sheet.Detection().OnMethod(4);
        view.Type(kCtlCustomUrl, "http://typed.example/ ");
        rig.Sheet.Detection().OnUrlChanged();
        rig.Services.Page = count == 1 ? "4.4.4.4" : "4.4.4.4\n5.5.5.5\n6.6.6.6";
        rig.Sheet.Detection().OnTest();
        // The fetch gets the URL untrimmed, exactly as typed.
        EXPECT_EQ(std::vector<std::string>{"http://typed.example/ "}, rig.Services.FetchedUrls) << "as typed";
        EXPECT_EQ(static_cast<size_t>(count), view.List(kCtlSelectIp).Items.size());
        EXPECT_EQ(0, view.GetListSelection(kCtlSelectIp));
        EXPECT_EQ(count > 1, view.IsEnabled(kCtlSelectIp));
        EXPECT_EQ(count > 1, view.List(kCtlSelectIp).DroppedDown);
        EXPECT_EQ(count > 1 ? kCtlSelectIp : 0, view.Focused);
        EXPECT_FALSE(view.IsEnabled(kCtlTest));
        // The wait cursor is set before the fetch and restored after. After a good test Test is
        // disabled and the URL no longer counts as untested.
        EXPECT_EQ((std::vector<bool>{true, false}), view.CursorChanges) << "the wait cursor, then back";
        EXPECT_FALSE(rig.Sheet.Detection().Untested());
    }
}

TEST(OptionsSheet, ProxyPortChecks) {
    struct CCase {
        const char* Text;
        const char* WantMessage;  // empty: accepted
        int WantPort;
    };
    // Only plain digits with surrounding blanks pass, and leading zeros are allowed, so "00081"
    // gives 81. A sign, an inner blank, letters or an empty field give the not-a-number text.
    // Anything above 32767, even 20 digits, gives the range text.
    const CCase cases[] = {
        {"8080", "", 8080},         {" 80 ", "", 80},        {"0", "", 0},
        {"00081", "", 81},          {"32767", "", 32767},    {"", kPortNotNumberText, 0},
        {"  ", kPortNotNumberText, 0}, {"-1", kPortNotNumberText, 0}, {"+5", kPortNotNumberText, 0},
        {"12a", kPortNotNumberText, 0}, {"1 2", kPortNotNumberText, 0}, {"32768", kPortRangeText, 0},
        {"99999999999999999999", kPortRangeText, 0},
    };
    // The port is checked whether the proxy is on or off; the box only enables or disables the
    // fields.
    for (bool useProxy : {true, false}) {
        for (const CCase& c : cases) {
            SCOPED_TRACE(std::string("\"") + c.Text + "\" use proxy " + (useProxy ? "on" : "off"));
            CSheetRig rig;
            rig.Show(kPageProxy);
            CMemoryDialogView& view = rig.Views[kPageProxy];
            view.SetCheck(kCtlUseProxy, useProxy);
            rig.Sheet.Proxy().OnUseProxy();
            EXPECT_EQ(useProxy, view.IsEnabled(kCtlProxyPort));
            EXPECT_EQ(useProxy, view.IsEnabled(kCtlProxyServer));
            view.Type(kCtlProxyPort, c.Text);
            const bool accepted = std::string(c.WantMessage).empty();
            EXPECT_EQ(accepted, rig.Sheet.Ok(kPageProxy));
            if (accepted) {
                EXPECT_EQ(c.WantPort, rig.Sheet.Result().Record.ProxyPort);
                EXPECT_TRUE(view.Messages.empty());
            } else {
                ASSERT_EQ(1u, view.Messages.size());
                EXPECT_EQ(c.WantMessage, view.Messages[0].Text);
                // Port refusals use the program-exclamation kind, unlike the interval's plain box.
                // The stored 8080 stays.
                EXPECT_EQ(EDialogMessage::kProgramExclamation, view.Messages[0].Kind);
                EXPECT_EQ(kCtlProxyPort, view.Focused);
                EXPECT_EQ(8080, rig.Sheet.Result().Record.ProxyPort);
            }
        }
    }
    EXPECT_STREQ("Please enter an integer between 0 and 32767.", kPortRangeText);
}

TEST(OptionsSheet, ProxyServerIsLimitedToItsField) {
    CSheetRig rig;
    rig.Show(kPageProxy);
    CMemoryDialogView& view = rig.Views[kPageProxy];
    EXPECT_EQ(255, view.Limit(kCtlProxyServer));
    // Typing 300 characters leaves 255 in the result, matching the field's limit.
    view.Type(kCtlProxyServer, std::string(300, 'p'));
    ASSERT_TRUE(rig.Sheet.Ok(kPageProxy));
    EXPECT_EQ(std::string(255, 'p'), rig.Sheet.Result().Record.ProxyServer);
}

TEST(OptionsSheet, AddressFieldsRefuseWhatIsNotADottedQuad) {
    struct CCase {
        const char* Name;
        int Page;
        int Method;  // detection method chosen (detection page only)
        const char* Text;
        bool Accepted;
        const char* WantAddress;
        // The offline address the sheet opens with, for cases that type over a non-zero stored
        // address.
        const char* StoredOffline = "0.0.0.0";  // the offline address the page opens with
    };
    const CCase cases[] = {
        {"offline: shown value kept", kPageOffline, 0, "0.0.0.0", true, "0.0.0.0"},
        {"offline: the default typed over another address", kPageOffline, 0, "0.0.0.0", true, "0.0.0.0", "192.0.2.9"},
        {"offline: the default with blanks and leading zeros", kPageOffline, 0, " 00.0.000.0 ", true, "0.0.0.0",
         "192.0.2.9"},
        {"offline: another address typed over one", kPageOffline, 0, "198.51.100.1", true, "198.51.100.1",
         "192.0.2.9"},
        {"offline: dots without numbers", kPageOffline, 0, "...", false, "", "192.0.2.9"},
        {"offline: letters in dotted form", kPageOffline, 0, "a.b.c.d", false, "", "192.0.2.9"},
        {"offline: a zero field that is not a number", kPageOffline, 0, "0.0.0.x", false, "", "192.0.2.9"},
        {"offline: zero with a field missing", kPageOffline, 0, "0.0.0", false, "", "192.0.2.9"},
        {"offline: zero with a field too many", kPageOffline, 0, "0.0.0.0.0", false, "", "192.0.2.9"},
        {"offline: the stored address's text with a letter", kPageOffline, 0, "0.0.0.0x", false, ""},
        {"offline: an address", kPageOffline, 0, " 203.0.113.5 ", true, "203.0.113.5"},
        {"offline: letters", kPageOffline, 0, "offline", false, ""},
        {"offline: empty", kPageOffline, 0, "", false, ""},
        {"offline: a field above 255", kPageOffline, 0, "1.2.3.256", false, ""},
        {"provided with method 3: an address", kPageDetection, 3, "198.51.100.7", true, "198.51.100.7"},
        {"provided with method 3: letters", kPageDetection, 3, "my address", false, ""},
        {"provided with method 3: three fields", kPageDetection, 3, "1.2.3", false, ""},
        {"provided with method 3: zero address", kPageDetection, 3, "0.0.0.0", false, ""},
        {"provided with another method: not checked", kPageDetection, 2, "junk", true, "0.0.0.0"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.Name);
        CSettings live = LiveSettings();
        // The stored offline value is what the offline field opens with.
        live.Record.OfflineIP = ParseDottedQuad(c.StoredOffline);
        CSheetRig rig(live);
        rig.Show(c.Page);
        CMemoryDialogView& view = rig.Views[c.Page];
        const int control = c.Page == kPageOffline ? kCtlOfflineIp : kCtlProvidedIp;
        if (c.Page == kPageDetection) rig.Sheet.Detection().OnMethod(c.Method);
        view.Type(control, c.Text);
        // Cleared so that a refusal is seen to move focus back to the checked field.
        view.Focused = 0;
        EXPECT_EQ(c.Accepted, rig.Sheet.Ok(c.Page));
        if (c.Accepted) {
            const uint32_t stored = c.Page == kPageOffline ? rig.Sheet.Result().Record.OfflineIP
                                                           : rig.Sheet.Result().Record.ProvidedIP;
            EXPECT_EQ(c.WantAddress, IpToText(stored));
        } else {
            ASSERT_EQ(1u, view.Messages.size());
            EXPECT_EQ(c.Page == kPageOffline ? kOfflineIpText : kProvidedIpText, view.Messages[0].Text);
            EXPECT_EQ(control, view.Focused);
        }
    }
}

TEST(OptionsSheet, SendTestMessageUsesTheTypedTextsShowsTheResultAndSavesNothing) {
    CSheetRig rig;
    rig.Show(kPageEmail);
    CMemoryDialogView& view = rig.Views[kPageEmail];
    EXPECT_EQ("smtp.example", view.GetText(kCtlSmtpServer));
    // The typed server goes to the service untrimmed. The answer comes back as one plain box
    // between the wait cursor's set and reset. The stored server is unchanged and both fields are
    // limited to 254.
    view.Type(kCtlSmtpServer, " typed.example ");
    view.Type(kCtlEmail, "typed@example.org");
    rig.Sheet.Email().OnSendTest();
    EXPECT_EQ(std::vector<std::string>{" typed.example |typed@example.org"}, rig.Services.MailRequests);
    EXPECT_EQ(std::vector<std::string>{rig.Services.MailAnswer}, view.MessageTexts());
    EXPECT_EQ(EDialogMessage::kPlain, view.Messages[0].Kind);
    EXPECT_EQ((std::vector<bool>{true, false}), view.CursorChanges);
    EXPECT_EQ("smtp.example", rig.Sheet.Result().Store.SMTPServer);
    EXPECT_EQ(254, view.Limit(kCtlSmtpServer));
    EXPECT_EQ(254, view.Limit(kCtlEmail));
}

// The submission and webhook fields: filled from the store, the test uses what is typed (saving
// nothing), leaving the page checks port, login security and webhook URL, OK stores them.
TEST(OptionsSheet, EmailPageSubmissionAndWebhookFields) {
    CSheetRig rig;
    rig.Live.Store.SMTPPort = 587;
    rig.Live.Store.SMTPSecurity = 1;
    rig.Live.Store.SMTPUser = "me@example.org";
    rig.Live.Store.SMTPPassword = "stored pw";
    rig.Live.Store.WebhookURL = "https://hook.example/x";
    COptionsSheet sheet(rig.Live, rig.Services);
    CMemoryDialogView view;
    sheet.Page(kPageEmail).Initialise(view);
    // The port, the security choice from a three-entry list, the user, the password and the
    // webhook URL all open with the stored values.
    EXPECT_EQ("587", view.GetText(kCtlSmtpPort));
    EXPECT_EQ((std::vector<std::string>{"None", "STARTTLS", "SSL/TLS"}), view.List(kCtlSmtpSecurity).Items);
    EXPECT_EQ(1, view.GetListSelection(kCtlSmtpSecurity));
    EXPECT_EQ("me@example.org", view.GetText(kCtlSmtpUser));
    EXPECT_EQ("stored pw", view.GetText(kCtlSmtpPassword));
    EXPECT_EQ("https://hook.example/x", view.GetText(kCtlWebhookUrl));

    view.Type(kCtlSmtpPort, "465");
    view.SelectListItem(kCtlSmtpSecurity, 2);
    view.Type(kCtlSmtpPassword, "typed pw");
    // The test sends the typed port, security and password along with the stored user; the stored
    // password stays "stored pw".
    sheet.Email().OnSendTest();
    ASSERT_EQ(1u, rig.Services.TypedMail.size());
    EXPECT_EQ(465, rig.Services.TypedMail[0].SMTPPort);
    EXPECT_EQ(2, rig.Services.TypedMail[0].SMTPSecurity);
    EXPECT_EQ("me@example.org", rig.Services.TypedMail[0].SMTPUser);
    EXPECT_EQ("typed pw", rig.Services.TypedMail[0].SMTPPassword);
    EXPECT_EQ("stored pw", sheet.Result().Store.SMTPPassword) << "the test saves nothing";

    const struct {
        // Each case types all four fields on the same view and calls KillActive. A refusal names
        // its text and the control that gets focus.
        const char* Port;
        int Security;
        const char* User;
        const char* Webhook;
        const char* Refusal;  // nullptr: accepted
        int Focus;
    } cases[] = {
        {"0", 1, "", "", kSmtpPortText, kCtlSmtpPort},
        {"65536", 1, "", "", kSmtpPortText, kCtlSmtpPort},
        {"2x5", 1, "", "", kSmtpPortText, kCtlSmtpPort},
        {"", 1, "", "", kSmtpPortText, kCtlSmtpPort},
        {"25", 0, "me", "", kPlainLoginText, kCtlSmtpSecurity},
        {"587", 1, "", "ftp://hook.example/", kWebhookUrlText, kCtlWebhookUrl},
        {"587", 1, "", "https://", kWebhookUrlText, kCtlWebhookUrl},
        {"587", 1, "", "hook.example/x", kWebhookUrlText, kCtlWebhookUrl},
        {"25", 0, " ", "", nullptr, 0},
        {" 2525 ", 1, "me", " HTTP://hook.example:8080/x ", nullptr, 0},
    };
    for (const auto& c : cases) {
        view.Messages.clear();
        view.Type(kCtlSmtpPort, c.Port);
        view.SelectListItem(kCtlSmtpSecurity, c.Security);
        view.Type(kCtlSmtpUser, c.User);
        view.Type(kCtlWebhookUrl, c.Webhook);
        const bool accepted = sheet.Page(kPageEmail).KillActive();
        EXPECT_EQ(c.Refusal == nullptr, accepted) << c.Port << " " << c.Webhook;
        if (c.Refusal) {
            EXPECT_EQ(std::vector<std::string>{c.Refusal}, view.MessageTexts()) << c.Port << " " << c.Webhook;
            EXPECT_EQ(c.Focus, view.Focused) << c.Port << " " << c.Webhook;
        }
    }
    // Ok is called with -1 and its result is not checked. The stored values are those the last,
    // accepted case left in the view, trimmed: port 2525, user "me" and the webhook without its
    // blanks.
    sheet.Ok(-1);
    const StoreValues& stored = sheet.Result().Store;
    EXPECT_EQ(2525, stored.SMTPPort);
    EXPECT_EQ(1, stored.SMTPSecurity);
    EXPECT_EQ("me", stored.SMTPUser);
    EXPECT_EQ("typed pw", stored.SMTPPassword);
    EXPECT_EQ("HTTP://hook.example:8080/x", stored.WebhookURL);
}

TEST(OptionsSheet, WebhookTestCallsOnlyWithAUsableUrl) {
    CSheetRig rig;
    rig.Show(kPageEmail);
    CMemoryDialogView& view = rig.Views[kPageEmail];
    // An empty, blank-only or non-web URL shows kWebhookUrlText and never reaches the service.
    for (const char* bad : {"", "  ", "mailto:me@example.org"}) {
        view.Messages.clear();
        view.Type(kCtlWebhookUrl, bad);
        rig.Sheet.Email().OnTestWebhook();
        EXPECT_EQ(std::vector<std::string>{kWebhookUrlText}, view.MessageTexts()) << bad;
    }
    EXPECT_TRUE(rig.Services.WebhookUrls.empty());
    view.Messages.clear();
    view.Type(kCtlWebhookUrl, " https://hook.example/t ");
    rig.Sheet.Email().OnTestWebhook();
    // The usable URL is trimmed before the call, the answer is shown, and the stored webhook stays
    // empty because LiveSettings sets none.
    EXPECT_EQ(std::vector<std::string>{"https://hook.example/t"}, rig.Services.WebhookUrls);
    EXPECT_EQ(std::vector<std::string>{"hook answer"}, view.MessageTexts());
    EXPECT_EQ("", rig.Sheet.Result().Store.WebhookURL) << "the test saves nothing";
}

// The real services: the test fetches a loopback page, headers included, and the scan keeps the
// list as the state's FoundAddresses; the chosen position is what OK stores.
TEST(OptionsSheet, CustomUrlTestAgainstALoopbackPage) {
    // The page has an address in a header and two in the body, so the scan result shows that
    // headers are searched too and that page order is kept.
    CLoopbackServer server({"HTTP/1.0 200 OK\r\nX-Seen-By: 192.0.2.250\r\nContent-Type: text/html\r\n\r\n"
                            "<html><body>Gateway 10.0.0.1<br>Your address: 203.0.113.77</body></html>"});
    CEngineState state;
    // A stale entry that the test must replace, not append to.
    state.FoundAddresses = {"stale"};
    COptionsServices services(state, nullptr, CMailOptions(), 5000);
    CSettings live = LiveSettings();
    COptionsSheet sheet(live, services);
    CMemoryDialogView view;
    sheet.Page(kPageDetection).Initialise(view);
    sheet.Detection().OnMethod(4);
    view.Type(kCtlCustomUrl, server.Url("/myip"));
    sheet.Detection().OnUrlChanged();
    sheet.Detection().OnTest();
    const std::vector<std::string> want = {"192.0.2.250", "10.0.0.1", "203.0.113.77"};
    EXPECT_EQ(want, view.List(kCtlSelectIp).Items);
    {
        std::lock_guard<std::mutex> lock(state.Mutex);
        // Read under the state's lock, as the services write it.
        EXPECT_EQ(want, state.FoundAddresses);
    }
    ASSERT_EQ(std::vector<std::string>{kMultipleAddressesText}, view.MessageTexts());
    view.SelectListItem(kCtlSelectIp, 2);
    ASSERT_TRUE(sheet.Ok(kPageDetection));
    EXPECT_EQ(server.Url("/myip"), sheet.Result().Store.CustomURL);
    EXPECT_EQ(2, sheet.Result().Store.CustomURLPosition);
    // Fetched the way custom detection fetches: a browser's user agent.
    EXPECT_NE(std::string::npos, server.Received().find("GET /myip HTTP/1.0\r\n"));
    EXPECT_NE(std::string::npos, server.Received().find("Mozilla")) << server.Received();
}

TEST(OptionsSheet, CustomUrlTestAgainstAClosedPortShowsTheFetchError) {
    uint16_t port = 0;
    {
        // The server lives only inside this block, so its port is closed by the time the test
        // connects.
        CLoopbackServer closing({"x"});
        port = closing.Port();
    }
    CEngineState state;
    COptionsServices services(state, nullptr, CMailOptions(), 2000);
    CSettings live = LiveSettings();
    COptionsSheet sheet(live, services);
    CMemoryDialogView view;
    sheet.Page(kPageDetection).Initialise(view);
    sheet.Detection().OnMethod(4);
    view.Type(kCtlCustomUrl, "http://127.0.0.1:" + std::to_string(port) + "/");
    sheet.Detection().OnUrlChanged();
    sheet.Detection().OnTest();
    ASSERT_EQ(1u, view.Messages.size());
    EXPECT_FALSE(view.Messages[0].Text.empty());
    // The one message is the fetch's own error text, not the no-address text. The list stays empty
    // and OK is still refused.
    EXPECT_NE(kNoAddressesText, view.Messages[0].Text);
    EXPECT_TRUE(view.List(kCtlSelectIp).Items.empty());
    EXPECT_FALSE(sheet.Ok(kPageDetection)) << "still untested";
}

TEST(OptionsSheet, SendTestMessageThroughALoopbackSmtpServer) {
    CFakeSmtpServer server(CFakeSmtpServer::Accepting());
    CEngineState state;
    CMailOptions mail;
    // The mail options point sending at the fake server's port.
    mail.Port = server.Port();
    mail.TimeoutMs = 5000;
    COptionsServices services(state, nullptr, mail);
    CSettings live = LiveSettings();
    COptionsSheet sheet(live, services);
    CMemoryDialogView view;
    sheet.Page(kPageEmail).Initialise(view);
    view.Type(kCtlSmtpServer, " 127.0.0.1 ");
    view.Type(kCtlEmail, "someone@example.org");
    sheet.Email().OnSendTest();
    EXPECT_EQ(std::vector<std::string>{"Test message was sent. Check your email to make sure that you have gotten "
                                       "the message."},
              view.MessageTexts());
    // The fake server's received message must contain the test-message text, and the same success
    // text as the fake services is shown.
    EXPECT_NE(std::string::npos, server.MessageData().find("Ulmeta test message"));
}
