// tests/app/AccountCommandsTest.cpp — Add, Edit and Delete Account on the main window's logic:
// refusals during a pass, DialogOpen for the life of the dialog, the new account's template, the
// status reset after OK, saving at once and rebuilding the list, and what Cancel and No leave.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/MainPresenter.h"
#include "support/FakeMainView.h"
#include "support/PresenterRig.h"
#include "support/ManualClock.h"

namespace {

// Builds one fixture account. An active account gets the up-to-date code and a dated text, and an
// inactive one gets kStatusInactive and "Inactive". ServiceId 3 differs from the 1 a new account
// opens with, so the Add test can tell the template from a copied row.
CAccount Account(const std::string& host, int active = 1) {
    CAccount account;
    account.ServiceId = 3;
    account.UserName = "user-" + host;
    account.Password = "pw";
    account.HostName = host;
    account.SuffixIndex = 0;
    account.Active = active;
    account.StatusCode = active ? kStatusUpToDate : kStatusInactive;
    account.StatusText = active ? "Dec 01, 2026 10:00 AM: OK" : "Inactive";
    return account;
}

// The members used unqualified below (Window, View, State, Services, Record, Passes) come from
// CWindowParts, so each test drives the presenter and inspects its fakes directly.
class AccountCommandsTest : public ::testing::Test, public CWindowParts {
protected:
    // FirstRun is set before Startup, and the third account is inactive. The final Record.Take()
    // discards the startup calls, so each test's recorded calls begin with its own command.
    AccountCommandsTest() {
        Services.Installed.Record.FirstRun = 0;
        Services.InstalledAccounts = {Account("one"), Account("two"), Account("three", 0)};
        Window.SetCommandLine(CCommandLine());
        Window.Startup();
        Record.Take();
    }

    // Reads State.Accounts only under State.Mutex, the same lock the test takes when it clears the
    // list.
    std::vector<std::string> Hosts() {
        std::vector<std::string> hosts;
        std::lock_guard<std::mutex> lock(State.Mutex);
        for (const CAccount& account : State.Accounts) hosts.push_back(account.HostName);
        return hosts;
    }
    // Returns a copy of the row. at() throws on a row past the end, which fails the test.
    CAccount At(size_t row) {
        std::lock_guard<std::mutex> lock(State.Mutex);
        return State.Accounts.at(row);
    }
};

}  // namespace

TEST_F(AccountCommandsTest, EveryAccountCommandRefusesDuringAPassAndTouchesNothing) {
    const struct {
        const char* Name;
        void (CMainPresenter::*Command)();
    } commands[] = {
        {"Add", &CMainPresenter::OnAddAccount},
        {"Edit", &CMainPresenter::OnEditAccount},
        {"Delete", &CMainPresenter::OnDeleteAccount},
    };
    // Selection, a Yes answer and an accepting dialog are all prepared, so any refusal below can
    // only come from the running pass.
    View.Selected = 0;
    View.YesNoAnswer = true;
    View.OnAccountDialog = [](CAccount&, bool) { return true; };
    // The check timer starts one pass, and kPassBegun marks it as under way before the commands
    // are tried.
    Window.OnTimer(kCheckTimerId);
    ASSERT_EQ(1, Passes.Started);
    Window.OnBeginEnd(kPassBegun);
    for (const auto& c : commands) {
        SCOPED_TRACE(c.Name);
        // Messages and recorded calls are cleared per command, so each command is judged on its
        // own output.
        View.Messages.clear();
        Record.Take();
        (Window.*c.Command)();
        EXPECT_EQ(std::vector<std::string>{"view.Message Please wait for update to finish."}, Record.Take());
        ASSERT_EQ(1u, View.Messages.size());
        EXPECT_EQ(EMessageKind::kInformation, View.Messages[0].Kind);
        EXPECT_FALSE(State.DialogOpen);
    }
    // After all three refusals the list and the save count are exactly as the constructor left
    // them.
    EXPECT_EQ((std::vector<std::string>{"one", "two", "three"}), Hosts());
    EXPECT_EQ(0, Services.Saves);
}

TEST_F(AccountCommandsTest, AddOpensANewAccountAppendsSavesAndRebuildsTheList) {
    struct CCase {
        const char* Name;
        bool Ok;
        int Active;
        const char* WantText;  // empty: nothing appended
        int WantCode;
    };
    const CCase cases[] = {
        {"OK, active", true, 1, "Unknown", kStatusUnknown},
        {"OK, inactive", true, 0, "Inactive", kStatusInactive},
        {"Cancel", false, 1, "", 0},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Baselines are taken per case because OK cases accumulate. For example, "OK, active"
        // appends at row 3, leaving four accounts, so "OK, inactive" appends at row 4.
        const int savesBefore = Services.Saves;
        const size_t countBefore = Hosts().size();
        Record.Take();
        View.DialogAccounts.clear();
        // c is captured by reference and is still alive, because the dialog runs inside
        // OnAddAccount within this iteration.
        View.OnAccountDialog = [&](CAccount& account, bool isNew) {
            EXPECT_TRUE(isNew);
            EXPECT_TRUE(State.DialogOpen) << "the scheduler must wait while the dialog is open";
            account.HostName = "added";
            account.UserName = "new-user";
            account.Active = c.Active;
            return c.Ok;
        };
        Window.OnAddAccount();
        EXPECT_FALSE(State.DialogOpen);
        // DialogAccounts holds the account as opened, before the lambda's edits. That is why its
        // HostName is still empty even though the lambda sets "added".
        ASSERT_EQ(1u, View.DialogAccounts.size());
        const CAccount& opened = View.DialogAccounts[0];
        EXPECT_EQ("Unknown", opened.StatusText);
        EXPECT_EQ(kStatusUnknown, opened.StatusCode);
        EXPECT_EQ(1, opened.ServiceId);
        EXPECT_EQ(1, opened.Active);
        EXPECT_EQ(0, opened.SuffixIndex);
        EXPECT_TRUE(opened.UserName.empty() && opened.Password.empty() && opened.HostName.empty());
        if (!c.Ok) {
            EXPECT_EQ(countBefore, Hosts().size());
            EXPECT_EQ(savesBefore, Services.Saves);
            // On Cancel only the dialog call is recorded, with no save and no UpdateDisplay.
            EXPECT_EQ(std::vector<std::string>{"view.AddAccount"}, Record.Take());
            continue;
        }
        ASSERT_EQ(countBefore + 1, Hosts().size());
        const CAccount added = At(countBefore);
        EXPECT_EQ("added", added.HostName);
        // The status after OK follows the Active value chosen in the dialog: 1 gives "Unknown" and
        // 0 gives "Inactive", whatever the template held.
        EXPECT_EQ(c.WantText, added.StatusText);
        EXPECT_EQ(c.WantCode, added.StatusCode);
        EXPECT_EQ((std::vector<std::string>{"view.AddAccount", "services.SaveSettings", "view.UpdateDisplay 0"}),
                  Record.Take());
        // The view was rebuilt from the list, one row per account.
        EXPECT_EQ(Hosts().size(), View.Rows.size());
    }
}

// Starts from zero accounts to show the append does not depend on an existing row.
TEST_F(AccountCommandsTest, AddOnAnEmptyListAppendsTheFirstAccount) {
    {
        std::lock_guard<std::mutex> lock(State.Mutex);
        State.Accounts.clear();
    }
    View.OnAccountDialog = [](CAccount& account, bool) {
        account.HostName = "first";
        return true;
    };
    Window.OnAddAccount();
    EXPECT_EQ(std::vector<std::string>{"first"}, Hosts());
}

// Row 2 is the constructor's inactive "three", so the third case turns an inactive account active.
TEST_F(AccountCommandsTest, EditResetsTheStatusReplacesTheRowSavesAndFocusesTheList) {
    struct CCase {
        const char* Name;
        int Row;
        int SetActive;
        const char* WantText;
        int WantCode;
    };
    // OK without a change still resets the status, so the next pass visits the account.
    const CCase cases[] = {
        {"unchanged active account", 0, 1, "Unknown", kStatusUnknown},
        {"made inactive", 1, 0, "Inactive", kStatusInactive},
        {"inactive made active", 2, 1, "Unknown", kStatusUnknown},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.Name);
        View.Selected = c.Row;
        const CAccount before = At(static_cast<size_t>(c.Row));
        View.DialogAccounts.clear();
        View.OnAccountDialog = [&](CAccount& account, bool isNew) {
            EXPECT_FALSE(isNew);
            EXPECT_TRUE(State.DialogOpen);
            account.Active = c.SetActive;
            return true;
        };
        Record.Take();
        Window.OnEditAccount();
        ASSERT_EQ(1u, View.DialogAccounts.size());
        EXPECT_EQ(before.HostName, View.DialogAccounts[0].HostName) << "opened on a copy of the selected row";
        const CAccount after = At(static_cast<size_t>(c.Row));
        EXPECT_EQ(c.WantText, after.StatusText);
        EXPECT_EQ(c.WantCode, after.StatusCode);
        EXPECT_EQ(before.HostName, after.HostName);
        // Unlike Add, Edit ends by focusing the account list after the display update.
        EXPECT_EQ((std::vector<std::string>{"view.EditAccount", "services.SaveSettings", "view.UpdateDisplay 0",
                                            "view.FocusAccountList"}),
                  Record.Take());
        EXPECT_FALSE(State.DialogOpen);
    }
    // Edit replaces the selected row in place and never appends.
    EXPECT_EQ(3u, Hosts().size());
}

// The dialog changes its copy and then cancels, so the stored row keeps its host, its status and
// the save count of zero.
TEST_F(AccountCommandsTest, EditCancelledWritesNothing) {
    View.Selected = 1;
    const CAccount before = At(1);
    View.OnAccountDialog = [](CAccount& account, bool) {
        account.HostName = "changed";
        account.Active = 0;
        return false;
    };
    Window.OnEditAccount();
    EXPECT_EQ(before.HostName, At(1).HostName);
    EXPECT_EQ(before.StatusText, At(1).StatusText);
    EXPECT_EQ(0, Services.Saves);
    EXPECT_FALSE(State.DialogOpen);
}

TEST_F(AccountCommandsTest, EditAndDeleteWithoutASelectedRowAskTheUserToSelectOne) {
    // -1 means no selection, 3 is one past the last of three rows, and 99 is far past it.
    for (int selected : {-1, 3, 99}) {
        for (bool edit : {true, false}) {
            SCOPED_TRACE(std::to_string(selected) + (edit ? " edit" : " delete"));
            View.Selected = selected;
            // A Yes answer is set so that a Delete slipping past the selection check would visibly
            // remove a row.
            View.YesNoAnswer = true;
            View.Messages.clear();
            Record.Take();
            if (edit)
                Window.OnEditAccount();
            else
                Window.OnDeleteAccount();
            EXPECT_EQ(std::vector<std::string>{"view.Message Select an account from the list and try again."},
                      Record.Take());
            ASSERT_EQ(1u, View.Messages.size());
            // This is an exclamation, unlike the information message given during a pass.
            EXPECT_EQ(EMessageKind::kExclamation, View.Messages[0].Kind);
            EXPECT_FALSE(State.DialogOpen);
        }
    }
    EXPECT_EQ(3u, Hosts().size());
    EXPECT_EQ(0, Services.Saves);
}

TEST_F(AccountCommandsTest, DeleteAsksAndRemovesTheRowOnYesOnly) {
    View.Selected = 1;
    // No comes first: the question is asked but nothing is removed or saved.
    View.YesNoAnswer = false;
    Window.OnDeleteAccount();
    EXPECT_EQ(std::vector<std::string>{"Are you sure you want to remove this account?"}, View.Questions);
    EXPECT_EQ((std::vector<std::string>{"one", "two", "three"}), Hosts());
    EXPECT_EQ(0, Services.Saves);

    View.YesNoAnswer = true;
    Record.Take();
    Window.OnDeleteAccount();
    // Row 1 is "two".
    EXPECT_EQ((std::vector<std::string>{"one", "three"}), Hosts()) << "the later accounts move up";
    EXPECT_EQ((std::vector<std::string>{"view.AskYesNo Are you sure you want to remove this account?",
                                        "services.SaveSettings", "view.UpdateDisplay 0"}),
              Record.Take());
    EXPECT_EQ(2u, View.Rows.size());
    EXPECT_FALSE(State.DialogOpen);

    // Down to an empty list.
    View.Selected = 1;
    // With {"one", "three"} left and Yes still set, row 1 removes "three" and then row 0 removes
    // "one".
    Window.OnDeleteAccount();
    View.Selected = 0;
    Window.OnDeleteAccount();
    EXPECT_TRUE(Hosts().empty());
    EXPECT_TRUE(View.Rows.empty());
}

TEST_F(AccountCommandsTest, TheCheckTimerWaitsWhileTheAccountDialogIsOpen) {
    // The timer fires from inside the dialog, while DialogOpen is set.
    View.OnAccountDialog = [this](CAccount&, bool) {
        Window.OnTimer(kCheckTimerId);
        return false;
    };
    Window.OnAddAccount();
    // No pass started; instead the check timer's period was set to kDialogOpenRetryMs, so the
    // check is tried again later.
    EXPECT_EQ(0, Passes.Started);
    EXPECT_EQ(static_cast<uint32_t>(kDialogOpenRetryMs), View.Period(kCheckTimerId));
}
