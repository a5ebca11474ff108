// tests/app/MainWindowCommandsTest.cpp — the main window's menus and the rules behind them, against
// the fake view: the greying of the tray menu and the account pop-up, the tray and list double
// clicks, "Switch IP", the captions and tool tips by state, the "Time:" field, the Help menu's
// provider items, the maker's home page and "View Today's Log".
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "engine/IpText.h"
#include "engine/ServerNames.h"
#include "engine/ServiceTable.h"
#include "support/PresenterRig.h"

namespace {

// Sorts a copy, so greyed items compare as sets whatever order the presenter lists them in.
std::vector<EMenuItem> Sorted(std::vector<EMenuItem> items) {
    std::sort(items.begin(), items.end());
    return items;
}

// ---- the tray menu and the tray icon's double click

TEST(MainWindowTray, MenuGreysOnlyExitWhileAPassRuns) {
    const struct {
        const char* Name;
        int Phase;  // 0 idle, 1 started but not announced yet, 2 begun, 3 ended again
        bool ExitGreyed;
    } cases[] = {
        {"idle", 0, false},
        {"pass started, begin not yet arrived", 1, true},
        {"pass running", 2, true},
        {"after the pass", 3, false},
    };
    for (const auto& c : cases) {
        CPresenterRig rig;
        rig.Start();
        // The check timer starts a pass before its begin message arrives; Exit must already be
        // greyed in that gap.
        if (c.Phase >= 1) rig.Window.OnTimer(kCheckTimerId);
        if (c.Phase >= 2) rig.Window.OnBeginEnd(kPassBegun);
        if (c.Phase >= 3) rig.Window.OnBeginEnd(kPassEnded);
        rig.Window.OnTrayRightClick();
        // Each right click opens exactly one pop-up, and it is the tray menu.
        ASSERT_EQ(1u, rig.View.Popups.size()) << c.Name;
        const auto& popup = rig.View.Popups[0];
        EXPECT_EQ(EPopupMenu::kTray, popup.Menu) << c.Name;
        // Details stays the default item in every phase.
        EXPECT_EQ(EMenuItem::kDetails, popup.State.Default) << c.Name;
        const std::vector<EMenuItem> expected =
            c.ExitGreyed ? std::vector<EMenuItem>{EMenuItem::kExit} : std::vector<EMenuItem>{};
        EXPECT_EQ(expected, popup.State.Greyed) << c.Name;
    }
}

TEST(MainWindowTray, DoubleClickShowsTheWindowThenBringsItToTheFront) {
    CPresenterRig rig;
    rig.Start();
    rig.Window.OnHide();
    // Take empties the call record, so only the double click's calls are compared.
    rig.Record.Take();
    rig.Window.OnTrayDoubleClick();
    // A hidden window is first shown normally, then brought to the front, in that order.
    EXPECT_EQ((std::vector<std::string>{"view.ShowNormal", "view.BringToFront"}), rig.Record.Take());
    EXPECT_TRUE(rig.View.Visible);
}

// ---- the account pop-up and the list's double click

TEST(MainWindowAccountMenu, GreyingBySelectionAndPass) {
    // Without a selection Edit, Delete and Last Response are greyed and only Add stays; while a
    // pass runs all four are greyed, whatever is selected.
    const EMenuItem kEdit = EMenuItem::kEditAccount, kAdd = EMenuItem::kAddAccount,
                    kDelete = EMenuItem::kDeleteAccount, kLast = EMenuItem::kLastResponse;
    const struct {
        const char* Name;
        int Selected;
        bool Pass;
        std::vector<EMenuItem> Greyed;
    } cases[] = {
        {"no selection, idle: only Add", -1, false, {kEdit, kDelete, kLast}},
        {"first row, idle: all four", 0, false, {}},
        {"last row, idle: all four", 1, false, {}},
        {"no selection, pass: none", -1, true, {kEdit, kAdd, kDelete, kLast}},
        {"a row, pass: none", 1, true, {kEdit, kAdd, kDelete, kLast}},
    };
    for (const auto& c : cases) {
        CPresenterRig rig;
        rig.Start();
        if (c.Pass) rig.BeginPass();
        rig.View.Selected = c.Selected;
        rig.Window.OnAccountListRightClick();
        ASSERT_EQ(1u, rig.View.Popups.size()) << c.Name;
        const auto& popup = rig.View.Popups[0];
        EXPECT_EQ(EPopupMenu::kAccount, popup.Menu) << c.Name;
        // Edit is the account menu's default item in every case.
        EXPECT_EQ(kEdit, popup.State.Default) << c.Name;
        EXPECT_EQ(Sorted(c.Greyed), Sorted(popup.State.Greyed)) << c.Name;
    }
}

TEST(MainWindowAccountMenu, DoubleClickOnARowIsTheEditCommand) {
    for (int row : {-1, 0, 1}) {
        // Two rigs in the same state: one gets the double click, the other the Edit command, and
        // their recorded calls must match.
        CPresenterRig clicked, edited;
        clicked.Start();
        edited.Start();
        clicked.View.Selected = edited.View.Selected = row;
        clicked.Record.Take();
        edited.Record.Take();
        clicked.Window.OnAccountDoubleClick(row);
        edited.Window.OnEditAccount();
        const std::vector<std::string> editCalls = edited.Record.Take();
        ASSERT_FALSE(editCalls.empty());
        // Row -1, a click off any row, records no call at all; a real row gives exactly the Edit
        // command's calls.
        EXPECT_EQ(row < 0 ? std::vector<std::string>{} : editCalls, clicked.Record.Take()) << row;
    }
}

// ---- "Switch IP"

TEST(MainWindowSwitchIp, TakesTheTypedAddressOnlyWhileIdleAfterAnEdit) {
    constexpr uint32_t kBefore = 0x0A000001;  // 10.0.0.1
    const struct {
        const char* Name;
        bool Pass;
        bool Edited;
        const char* Text;
        uint32_t Stored;
        bool EnabledByEdit;  // the button after the edit (before the click)
    } cases[] = {
        {"plain address", false, true, "192.168.1.20", 0xC0A80114, true},
        {"blanks at both ends", false, true, "  192.168.1.20 \t", 0xC0A80114, true},
        {"empty field", false, true, "", 0, true},
        {"three fields", false, true, "192.168.1", 0, true},
        {"a field above 255", false, true, "192.168.1.256", 0, true},
        {"letters", false, true, "home", 0, true},
        {"trailing junk reads the prefix", false, true, "1.2.3.4x", 0x01020304, true},
        {"not edited: the button is off, nothing taken", false, false, "192.168.1.20", kBefore, false},
        {"during a pass nothing is taken", true, true, "192.168.1.20", kBefore, false},
        {"during a pass, not edited", true, false, "192.168.1.20", kBefore, false},
    };
    for (const auto& c : cases) {
        CPresenterRig rig;
        rig.Services.Installed.Record.DetectionMethod = 3;
        rig.Services.Installed.Record.ProvidedIP = kBefore;
        rig.Start();
        // The pass begins before the edit, so the edit itself already leaves the button off.
        if (c.Pass) rig.BeginPass();
        const int started = rig.Passes.Started;
        const int saves = rig.Services.Saves;
        rig.View.ProvidedField = c.Text;
        if (c.Edited) rig.Window.OnProvidedIpEdited();
        // While idle the edit alone turns the button on, even for text that will not parse.
        EXPECT_EQ(c.EnabledByEdit, rig.View.SwitchIpEnabled) << c.Name;
        rig.Window.OnSwitchIp();
        {
            std::lock_guard<std::mutex> lock(rig.State.Mutex);
            EXPECT_EQ(c.Stored, rig.State.Settings.Record.ProvidedIP) << c.Name;
        }
        // After every click the button is off again, and the click neither starts a pass, saves
        // nor shows a message.
        EXPECT_FALSE(rig.View.SwitchIpEnabled) << c.Name;
        EXPECT_EQ(started, rig.Passes.Started) << c.Name << ": Switch IP starts no pass";
        EXPECT_EQ(saves, rig.Services.Saves) << c.Name << ": saved with the next save only";
        EXPECT_TRUE(rig.View.Messages.empty()) << c.Name;
    }
}

// Starts the window set to take the address the user gives, and types text into the field.
void StartWithTypedAddress(CPresenterRig& rig, const char* text) {
    rig.Services.Installed.Record.DetectionMethod = 3;
    rig.Start();
    rig.View.ProvidedField = text;
    rig.Window.OnProvidedIpEdited();
}

TEST(MainWindowSwitchIp, ThePassInBetweenForgetsTheEdit) {
    CPresenterRig rig;
    StartWithTypedAddress(rig, "10.1.2.3");
    // A pass between the edit and the click clears the edit, so the stale click stores nothing and
    // the address stays 0.
    rig.BeginPass();
    rig.Window.OnBeginEnd(kPassEnded);
    rig.Window.OnSwitchIp();  // a click left over from before the pass
    std::lock_guard<std::mutex> lock(rig.State.Mutex);
    EXPECT_EQ(0u, rig.State.Settings.Record.ProvidedIP);
}

TEST(MainWindowSwitchIp, AcceptedOptionsForgetTheEdit) {
    for (bool accepted : {false, true}) {
        CPresenterRig rig;
        StartWithTypedAddress(rig, "10.1.2.3");
        rig.View.OptionsAnswer = accepted;
        rig.Window.OnOptions();
        rig.View.ProvidedField = "10.1.2.3";  // the user's text again, after the refresh
        rig.Window.OnSwitchIp();
        std::lock_guard<std::mutex> lock(rig.State.Mutex);
        EXPECT_EQ(accepted ? 0u : 0x0A010203u, rig.State.Settings.Record.ProvidedIP) << accepted;
    }
}

TEST(MainWindowSwitchIp, TheTakenAddressIsSavedWithTheNextSave) {
    CPresenterRig rig;
    StartWithTypedAddress(rig, " 172.16.0.9 ");
    rig.Window.OnSwitchIp();
    // The field refresh writes back the stored address, without the blanks typed around it.
    rig.Window.UpdateDisplay(EDisplayRefresh::kFields);
    EXPECT_EQ("172.16.0.9", rig.View.ProvidedField);  // the field shows the stored value
    // Exit makes the single save that carries the taken address, 0xAC100009 for 172.16.0.9.
    rig.Window.OnExit();
    EXPECT_EQ(1, rig.Services.Saves);
    std::lock_guard<std::mutex> lock(rig.State.Mutex);
    EXPECT_EQ(0xAC100009u, rig.State.Settings.Record.ProvidedIP);
}

// ---- captions and tool tips by state

TEST(MainWindowCaptions, UpdateNowCaptionAndTipFollowTheState) {
    // The steps replay the commands in order: a second Update Now during a pass asks to cancel and
    // shows "Stopping"; once a pass begun after Set Offline ends the caption is "Start Updating";
    // the busy tip shows only between a begin and its end.
    const struct {
        const char* Name;
        bool StartUpdating;
        const char* Steps;  // u "Update Now", o "Set Offline", b begin, e end
        const char* Caption;
        ETip Tip;
    } cases[] = {
        {"start", true, "", "Update Now", ETip::kUpdateIdle},
        {"start with StartUpdating clear", false, "", "Start Updating", ETip::kUpdateIdle},
        {"a pass runs", true, "ub", "Cancel", ETip::kUpdateBusy},
        {"cancel asked", true, "ubu", "Stopping", ETip::kUpdateBusy},
        {"the pass ended", true, "ube", "Update Now", ETip::kUpdateIdle},
        {"a cancelled pass ended", true, "ubue", "Update Now", ETip::kUpdateIdle},
        {"an offline pass ended", true, "obe", "Start Updating", ETip::kUpdateIdle},
        {"online again", true, "obeob", "Cancel", ETip::kUpdateBusy},
    };
    for (const auto& c : cases) {
        CPresenterRig rig;
        // With StartUpdating clear the button offers to start updating from the very start.
        rig.Services.Installed.Record.StartUpdating = c.StartUpdating;
        rig.Start();
        for (const char* step = c.Steps; *step; ++step) {
            switch (*step) {
            case 'u': rig.Window.OnUpdateNow(); break;
            case 'o': rig.Window.OnSetOffline(); break;
            case 'b': rig.Window.OnBeginEnd(kPassBegun); break;
            case 'e': rig.Window.OnBeginEnd(kPassEnded); break;
            }
        }
        EXPECT_EQ(c.Caption, rig.View.Caption) << c.Name;
        ASSERT_TRUE(rig.View.Tips.count(ETipControl::kUpdateNow)) << c.Name;
        EXPECT_EQ(c.Tip, rig.View.Tips.at(ETipControl::kUpdateNow)) << c.Name;
    }
}

TEST(MainWindowCaptions, EveryControlGetsItsTipAtStart) {
    CPresenterRig rig;
    rig.Start();
    const struct {
        ETipControl Control;
        std::string Text;
    } cases[] = {
        {ETipControl::kAccountList, "Double-Click to edit account."},
        {ETipControl::kHide, "Hide this window."},
        {ETipControl::kUpdateNow, "Detect current IP address and update all the accounts even if IP did not change."},
        {ETipControl::kExit, "Exit Ulmeta."},
        {ETipControl::kLogo, std::string("Visit Orvex at ") + kHomePageUrl},
        {ETipControl::kOptions, "Open options window."},
    };
    // Exactly these six controls carry a tip at start; the busy text belongs to none of them then,
    // so it is checked by its id alone.
    EXPECT_EQ(std::size(cases), rig.View.Tips.size());
    for (const auto& c : cases) {
        ASSERT_TRUE(rig.View.Tips.count(c.Control)) << c.Text;
        EXPECT_EQ(c.Text, TipText(rig.View.Tips.at(c.Control)));
    }
    EXPECT_EQ("Press the button to cancel current IP detection or account update process.",
              TipText(ETip::kUpdateBusy));
}

// ---- the "Time:" field

TEST(MainWindowTimeField, PatternAndTheEmptyFieldBeforeTheFirstChange) {
    // 12:07 UTC on 15 June 2023: in every time zone from -12 to +14 hours the date is the 15th or
    // the 16th and the minutes are 07, 22, 37 or 52.
    constexpr int64_t kChange = 1686830820;
    // Hours 01 to 12 with a leading zero, then minutes, AM or PM and the long date.
    const std::regex kPattern("(0[1-9]|1[0-2]):(07|22|37|52) (AM|PM) on June 1[56], 2023");
    CPresenterRig rig;
    rig.Services.Installed.Record.LastChangeTime = 0;
    rig.Start();
    // A LastChangeTime of 0 means no change yet and leaves the field empty.
    EXPECT_EQ("", rig.View.TimeField) << "no change yet: empty, not a date in 1970";
    {
        std::lock_guard<std::mutex> lock(rig.State.Mutex);
        rig.State.Settings.Record.LastChangeTime = kChange;
    }
    // Only a whole-list refresh rewrites the Time field; a fields refresh leaves the old empty
    // text.
    rig.Window.OnDisplay(EDisplayRefresh::kFields);
    EXPECT_EQ("", rig.View.TimeField) << "a refresh of the fields leaves it alone";
    rig.Window.OnDisplay(EDisplayRefresh::kWholeList);
    EXPECT_TRUE(std::regex_match(rig.View.TimeField, kPattern)) << rig.View.TimeField;
    {
        std::lock_guard<std::mutex> lock(rig.State.Mutex);
        rig.State.Settings.Record.LastChangeTime = 0;
    }
    // Going back to 0 empties the field again rather than keeping the last date.
    rig.Window.OnDisplay(EDisplayRefresh::kWholeList);
    EXPECT_EQ("", rig.View.TimeField);
}

// ---- the Help menu: the maker's home page and the providers' home pages

TEST(MainWindowHelp, StartAppendsOneItemPerProviderInTableOrder) {
    CPresenterRig rig;
    rig.Start();
    const CServiceTable table = BuildServiceTable();
    // The eleven keep 32801 to 32811; after them every later row with a home page, each at 32800 +
    // its id, so no item moves when a row is added. Custom, the user's own, has no page.
    ASSERT_LT(11u, rig.View.HelpItems.size());
    for (size_t i = 0; i < 11; ++i) {
        EXPECT_EQ(32801 + static_cast<int>(i), rig.View.HelpItems[i].Command) << i;
        EXPECT_EQ(table[i].HomePage, rig.View.HelpItems[i].Text) << i;
        EXPECT_EQ(0u, table[i].HomePage.rfind("http://", 0)) << table[i].HomePage;
    }
    std::vector<std::pair<int, std::string>> want, got;
    for (const CServiceDef& row : table)
        if (row.Id != 20) want.emplace_back(32800 + row.Id, row.HomePage);
    for (const auto& item : rig.View.HelpItems) got.emplace_back(item.Command, item.Text);
    EXPECT_EQ(want, got);
    EXPECT_EQ(table.size() - 1, got.size());
    for (size_t i = 11; i < got.size(); ++i) EXPECT_EQ(0u, got[i].second.rfind("https://", 0)) << got[i].second;
}

TEST(MainWindowHelp, ProviderItemsOpenTheirHomePagesAndNothingElseIsTaken) {
    const CServiceTable table = BuildServiceTable();
    // 32800 and 32820 stand for ids 0 and 20, which have no item, and 32899, 1201 and -1 are not
    // taken either: those return false and open nothing, while 32812 to 32819 reach later rows.
    const struct {
        int Command;
        bool Handled;
        bool ShellWorks;
    } cases[] = {
        {32801, true, true}, {32803, true, true}, {32811, true, true}, {32803, true, false},
        {32800, false, true}, {32812, true, true}, {32816, true, true}, {32819, true, false},
        {32820, false, true}, {32899, false, true}, {1201, false, true}, {-1, false, true},
    };
    for (const auto& c : cases) {
        CPresenterRig rig;
        rig.Start();
        // ShellAnswer decides whether the fake shell call succeeds.
        rig.View.ShellAnswer = c.ShellWorks;
        EXPECT_EQ(c.Handled, rig.Window.OpenProviderHomePage(c.Command)) << c.Command;
        if (!c.Handled) {
            EXPECT_TRUE(rig.View.Opened.empty()) << c.Command;
            EXPECT_TRUE(rig.View.Messages.empty()) << c.Command;
            continue;
        }
        ASSERT_EQ(1u, rig.View.Opened.size()) << c.Command;
        // The page is looked up by the command minus 32800 and opened with no parameters.
        EXPECT_EQ(FindService(table, c.Command - 32800).HomePage, rig.View.Opened[0].File) << c.Command;
        EXPECT_EQ("", rig.View.Opened[0].Parameters) << c.Command;
        if (c.ShellWorks) {
            EXPECT_TRUE(rig.View.Messages.empty()) << c.Command;
        } else {
            // When the shell refuses, the opening was still tried once and exactly one exclamation
            // message follows.
            ASSERT_EQ(1u, rig.View.Messages.size()) << c.Command;
            EXPECT_EQ("Unable to open default browser.", rig.View.Messages[0].Text);
            EXPECT_EQ(EMessageKind::kExclamation, rig.View.Messages[0].Kind);
        }
    }
}

TEST(MainWindowHelp, MakersHomePageAndTodaysLogGoToTheShell) {
    // With the default viewer the log opens as notepad.exe with the log's name as its parameter;
    // an empty viewer hands the log file itself to the shell with no parameters. Failures show
    // "Unable to open log file.", or the browser message for the home page.
    const struct {
        const char* Name;
        bool Log;               // "View Today's Log", else the maker's home page
        const char* Viewer;     // nullptr: the default
        bool ShellWorks;
        std::string File, Parameters, Failure;
    } cases[] = {
        {"home page", false, nullptr, true, kHomePageUrl, "", ""},
        {"home page, no browser", false, nullptr, false, kHomePageUrl, "", "Unable to open default browser."},
        {"log in notepad", true, nullptr, true, "notepad.exe", "Ulmeta_20261212.log", ""},
        {"log, no editor", true, nullptr, false, "notepad.exe", "Ulmeta_20261212.log", "Unable to open log file."},
        {"log to the system", true, "", true, "Ulmeta_20261212.log", "", ""},
        {"log to the system, no handler", true, "", false, "Ulmeta_20261212.log", "", "Unable to open log file."},
    };
    for (const auto& c : cases) {
        CPresenterRig rig;
        // The viewer is set before Start, and only when a case names one.
        if (c.Viewer) rig.Window.SetLogViewer(c.Viewer);
        rig.Start();
        rig.View.ShellAnswer = c.ShellWorks;
        if (c.Log) rig.Window.OnViewTodaysLog();
        else rig.Window.OnHomePage();
        // Each command makes exactly one shell call, whether or not it succeeds.
        ASSERT_EQ(1u, rig.View.Opened.size()) << c.Name;
        EXPECT_EQ(c.File, rig.View.Opened[0].File) << c.Name;
        EXPECT_EQ(c.Parameters, rig.View.Opened[0].Parameters) << c.Name;
        if (c.Failure.empty()) {
            EXPECT_TRUE(rig.View.Messages.empty()) << c.Name;
        } else {
            ASSERT_EQ(1u, rig.View.Messages.size()) << c.Name;
            EXPECT_EQ(c.Failure, rig.View.Messages[0].Text) << c.Name;
            EXPECT_EQ(EMessageKind::kExclamation, rig.View.Messages[0].Kind) << c.Name;
        }
    }
}

}  // namespace
