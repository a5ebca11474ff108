// tests/ui/AccountDialogTest.cpp — the account dialog's logic against an in-memory view: the two
// lists, host-name mirroring, the checks of OK in their order with the focus on the field at
// fault, trimming and the limits of the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ServiceTable.h"
#include "ui/AccountDialog.h"
#include "ui/MemoryDialogView.h"

namespace {

// The row index of the first provider with (or without) host names of its own.
int RowWithOwnHostName(const CServiceTable& table, int own) {
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].OwnHostName == own) return static_cast<int>(i);
    return -1;
}

std::vector<std::string> SuffixTexts(const CServiceDef& service) {
    std::vector<std::string> texts;
    for (int i = 0; i < service.SuffixCount(); ++i) texts.push_back(service.SuffixAt(i, false));
    return texts;
}

struct CDialogRig {
    CServiceTable Table = BuildServiceTable();
    CMemoryDialogView View;
    CAccount Account;
    CDialogRig() {
        Account.ServiceId = 3;
        Account.UserName = "alice";
        Account.Password = "secret";
        Account.HostName = "home";
        Account.SuffixIndex = 1;
        Account.Active = 1;
    }
};

}  // namespace

TEST(AccountDialog, InitialiseFillsTheListsInTableOrderAndTheFieldsFromTheAccount) {
    CDialogRig rig;
    CAccountDialog dialog(rig.View, rig.Table, rig.Account, kEditAccountCaption);
    dialog.Initialise();

    std::vector<std::string> names;
    for (const CServiceDef& service : rig.Table) names.push_back(service.Name);
    EXPECT_EQ(names, rig.View.List(kCtlService).Items);
    EXPECT_EQ(2, rig.View.GetListSelection(kCtlService));  // provider id 3 is the third row
    EXPECT_EQ(SuffixTexts(rig.Table[2]), rig.View.List(kCtlSuffix).Items);
    EXPECT_EQ(1, rig.View.GetListSelection(kCtlSuffix));
    EXPECT_EQ("alice", rig.View.GetText(kCtlUserName));
    EXPECT_EQ("secret", rig.View.GetText(kCtlPassword));
    EXPECT_EQ("home", rig.View.GetText(kCtlHostName));
    EXPECT_TRUE(rig.View.IsEnabled(kCtlHostName));
    EXPECT_TRUE(rig.View.GetCheck(kCtlActive));
    EXPECT_EQ("Edit Account", rig.View.Caption);
    EXPECT_EQ("For TZO accounts:\nUsername = Email\nPassword = Key\nHostname = full host name (myhost.tzo.com)",
              rig.View.GetText(kCtlHint));
    // Each edit takes what its field in the accounts file keeps.
    EXPECT_EQ(254, rig.View.Limit(kCtlUserName));
    EXPECT_EQ(49, rig.View.Limit(kCtlPassword));
    EXPECT_EQ(254, rig.View.Limit(kCtlHostName));
}

TEST(AccountDialog, InitialiseCases) {
    struct CCase {
        const char* Name;
        int ServiceId;
        int SuffixIndex;
        int Active;
        int WantServiceRow;  // -1: the last row
        int WantSuffix;
        bool WantHostEnabled;
    };
    const CCase cases[] = {
        {"own host names, second suffix", 3, 1, 1, 2, 1, true},
        {"no host names: host edit disabled", 1, 0, 1, 0, 0, false},
        {"suffix beyond the list: nothing selected", 3, 99, 1, 2, -1, true},
        {"negative suffix: nothing selected", 3, -1, 1, 2, -1, true},
        {"unknown provider: the last row", 77, 0, 0, -1, 0, true},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.Name);
        CDialogRig rig;
        rig.Account.ServiceId = c.ServiceId;
        rig.Account.SuffixIndex = c.SuffixIndex;
        rig.Account.Active = c.Active;
        CAccountDialog dialog(rig.View, rig.Table, rig.Account, kNewAccountCaption);
        dialog.Initialise();
        const int row = c.WantServiceRow < 0 ? static_cast<int>(rig.Table.size()) - 1 : c.WantServiceRow;
        EXPECT_EQ(row, rig.View.GetListSelection(kCtlService));
        EXPECT_EQ(c.WantSuffix, rig.View.GetListSelection(kCtlSuffix));
        EXPECT_EQ(c.WantHostEnabled, rig.View.IsEnabled(kCtlHostName));
        EXPECT_EQ(c.Active != 0, rig.View.GetCheck(kCtlActive));
        EXPECT_EQ("New Account", rig.View.Caption);
    }
}

TEST(AccountDialog, ChangingTheProviderRefillsTheSuffixesSelectsTheFirstAndKeepsTheHostText) {
    CDialogRig rig;
    CAccountDialog dialog(rig.View, rig.Table, rig.Account, kEditAccountCaption);
    dialog.Initialise();
    bool sawCustom = false;
    for (size_t row = 0; row < rig.Table.size(); ++row) {
        const CServiceDef& service = rig.Table[row];
        SCOPED_TRACE(service.Name);
        rig.View.SelectListItem(kCtlService, static_cast<int>(row));
        dialog.OnServiceChanged(static_cast<int>(row));
        EXPECT_EQ(service.Id, dialog.SelectedService().Id);
        EXPECT_EQ(SuffixTexts(service), rig.View.List(kCtlSuffix).Items);
        EXPECT_EQ(service.SuffixCount() > 0 ? 0 : -1, rig.View.GetListSelection(kCtlSuffix));
        EXPECT_EQ(service.OwnHostName != 0, rig.View.IsEnabled(kCtlHostName));
        EXPECT_EQ("home", rig.View.GetText(kCtlHostName));
        for (const std::string& item : rig.View.List(kCtlSuffix).Items) sawCustom |= item == " <-- Custom";
    }
    EXPECT_TRUE(sawCustom) << "a custom entry shows as \" <-- Custom\"";
}

TEST(AccountDialog, TheHostNameMirrorsTheUserNameOnlyForProvidersWithoutHostNames) {
    for (int own : {0, 1}) {
        SCOPED_TRACE(own);
        CDialogRig rig;
        CAccountDialog dialog(rig.View, rig.Table, rig.Account, kEditAccountCaption);
        dialog.Initialise();
        const int row = RowWithOwnHostName(rig.Table, own);
        ASSERT_GE(row, 0);
        dialog.OnServiceChanged(row);
        rig.View.Type(kCtlUserName, "  bob ");
        dialog.OnUserNameChanged();
        EXPECT_EQ(own ? "home" : "  bob ", rig.View.GetText(kCtlHostName));
    }
}

TEST(AccountDialog, OkChecksInOrderAndPutsTheFocusOnTheFieldAtFault) {
    struct CCase {
        const char* Name;
        int Own;  // provider with (1) or without (0) host names
        const char* User;
        const char* Password;
        const char* Host;
        const char* WantMessage;  // empty: accepted
        int WantFocus;
    };
    const std::string longName(255, 'u');
    const std::string longPassword(50, 'p');
    const CCase cases[] = {
        {"all blank: the user name first", 1, "", "", "", kBlankUserNameText, kCtlUserName},
        {"blanks only are blank", 1, " \t ", "pw", "h", kBlankUserNameText, kCtlUserName},
        {"password blank before host", 1, "u", "   ", "", kBlankPasswordText, kCtlPassword},
        {"host blank", 1, "u", "pw", "  ", kBlankHostNameText, kCtlHostName},
        {"host not needed without own host names", 0, "u", "pw", "", "", 0},
        {"a < in the password", 1, "u", "a<b", "h", kPasswordCharText, kCtlPassword},
        {"a < at the edge survives no trim", 1, "u", " <pw ", "h", kPasswordCharText, kCtlPassword},
        {"user name too long", 1, longName.c_str(), "pw", "h", kLongUserNameText, kCtlUserName},
        {"password too long", 1, "u", longPassword.c_str(), "h", kLongPasswordText, kCtlPassword},
        {"host too long", 1, "u", "pw", longName.c_str(), kLongHostNameText, kCtlHostName},
        {"everything given", 1, "u", "pw", "h", "", 0},
        // A host name goes into the update URL: what would change the URL around it is no host name.
        {"an @ in the host", 1, "u", "pw", "bob@example.com", kHostNameCharText, kCtlHostName},
        {"a / in the host", 1, "u", "pw", "evil.example/x", kHostNameCharText, kCtlHostName},
        {"a ? in the host", 1, "u", "pw", "h?x=1", kHostNameCharText, kCtlHostName},
        {"a # in the host", 1, "u", "pw", "h#x", kHostNameCharText, kCtlHostName},
        {"a % in the host", 1, "u", "pw", "h%40x", kHostNameCharText, kCtlHostName},
        {"a blank inside the host", 1, "u", "pw", "my host", kHostNameCharText, kCtlHostName},
        {"a line end inside the host", 1, "u", "pw", "h\r\nx", kHostNameCharText, kCtlHostName},
        {"a tab inside the host", 1, "u", "pw", "h\tx", kHostNameCharText, kCtlHostName},
        {"blanks around the host are trimmed", 1, "u", "pw", " box.example.org ", "", 0},
        {"dots, dashes and a custom full name pass", 1, "u", "pw", "my-box.dyn.example.org", "", 0},
        // Such a user name (an e-mail address) and password are sent escaped; only a host is refused.
        {"an e-mail user name with a hostile password", 1, "bob@example.com", "a/b?c#d%e f", "h", "", 0},
        {"an e-mail user name as host where the user name is the host", 0, "bob@example.com", "pw", "", "", 0},
        // Sent as Basic credentials, a ":" in the user name would end it early; as typed in a query it
        // is carried.
        {"a : in a user name sent as credentials", 1, "a:b", "pw", "h", kUserNameColonText, kCtlUserName},
        {"a : in the user name before a blank password", 1, "a:b", "", "h", kUserNameColonText, kCtlUserName},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.Name);
        CDialogRig rig;
        const CAccount before = rig.Account;
        CAccountDialog dialog(rig.View, rig.Table, rig.Account, kEditAccountCaption);
        dialog.Initialise();
        dialog.OnServiceChanged(RowWithOwnHostName(rig.Table, c.Own));
        rig.View.SetText(kCtlUserName, c.User);
        rig.View.SetText(kCtlPassword, c.Password);
        rig.View.SetText(kCtlHostName, c.Host);
        rig.View.Focused = 0;
        const bool accepted = dialog.OnOk();
        EXPECT_EQ(std::string(c.WantMessage).empty(), accepted);
        if (accepted) {
            EXPECT_TRUE(rig.View.Messages.empty());
            continue;
        }
        ASSERT_EQ(1u, rig.View.Messages.size());
        EXPECT_EQ(c.WantMessage, rig.View.Messages[0].Text);
        EXPECT_EQ(EDialogMessage::kPlain, rig.View.Messages[0].Kind);
        EXPECT_EQ(c.WantFocus, rig.View.Focused);
        // A refusal writes nothing.
        EXPECT_EQ(before.UserName, rig.Account.UserName);
        EXPECT_EQ(before.Password, rig.Account.Password);
        EXPECT_EQ(before.HostName, rig.Account.HostName);
        EXPECT_EQ(before.ServiceId, rig.Account.ServiceId);
    }
}

TEST(AccountDialog, AColonInTheUserNameIsRefusedOnlyWhereItGoesIntoCredentials) {
    const CServiceTable table = BuildServiceTable();
    for (size_t row = 0; row < table.size(); ++row) {
        SCOPED_TRACE(table[row].Name);
        CDialogRig rig;
        CAccountDialog dialog(rig.View, rig.Table, rig.Account, kEditAccountCaption);
        dialog.Initialise();
        rig.View.SelectListItem(kCtlService, static_cast<int>(row));
        dialog.OnServiceChanged(static_cast<int>(row));
        rig.View.SetText(kCtlUserName, "me:you");
        dialog.OnUserNameChanged();
        rig.View.SetText(kCtlPassword, "pw");
        if (table[row].OwnHostName) rig.View.SetText(kCtlHostName, "box");
        const bool credentials = table[row].UrlTemplate.find("%UID%") != std::string::npos;
        EXPECT_EQ(!credentials, dialog.OnOk());
        if (credentials) {
            ASSERT_EQ(1u, rig.View.Messages.size());
            EXPECT_EQ(kUserNameColonText, rig.View.Messages[0].Text);
        } else {
            EXPECT_EQ("me:you", rig.Account.UserName);
        }
    }
}

TEST(AccountDialog, OkStoresTrimmedValuesTheProviderTheSuffixAndTheActiveFlag) {
    struct CCase {
        const char* Name;
        int ServiceId;     // of the account
        int ChooseRow;     // -1: keep the provider
        int ChooseSuffix;  // -2: keep the selection
        const char* User;
        const char* Password;
        const char* Host;
        bool Active;
        int WantServiceId;  // -1: the last row's
        const char* WantUser;
        const char* WantHost;
        int WantSuffix;
    };
    const CCase cases[] = {
        {"own host names, trimmed", 3, -1, 2, "  alice ", "\tpw  ", " myhost ", true, 3, "alice", "myhost", 2},
        {"no host names: the trimmed user name whatever the host edit shows", 3, 0, -2, "  bob  ", "pw",
         "other", true, 1, "bob", "bob", 0},
        {"unknown provider keeps the last row's id", 55, -1, -2, "u", "pw", "h", false, -1, "u", "h", 0},
        {"no suffix selected stores -1", 3, -1, -1, "u", "pw", "h", true, 3, "u", "h", -1},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.Name);
        CDialogRig rig;
        rig.Account.ServiceId = c.ServiceId;
        rig.Account.SuffixIndex = 0;
        CAccountDialog dialog(rig.View, rig.Table, rig.Account, kEditAccountCaption);
        dialog.Initialise();
        if (c.ChooseRow >= 0) {
            rig.View.SelectListItem(kCtlService, c.ChooseRow);
            dialog.OnServiceChanged(c.ChooseRow);
        }
        if (c.ChooseSuffix != -2) rig.View.SelectListItem(kCtlSuffix, c.ChooseSuffix);
        rig.View.SetText(kCtlUserName, c.User);
        rig.View.SetText(kCtlPassword, c.Password);
        rig.View.SetText(kCtlHostName, c.Host);
        rig.View.SetCheck(kCtlActive, c.Active);
        ASSERT_TRUE(dialog.OnOk());
        EXPECT_EQ(c.WantServiceId < 0 ? rig.Table.back().Id : c.WantServiceId, rig.Account.ServiceId);
        EXPECT_EQ(c.WantUser, rig.Account.UserName);
        EXPECT_EQ("pw", rig.Account.Password);
        EXPECT_EQ(c.WantHost, rig.Account.HostName);
        EXPECT_EQ(c.WantSuffix, rig.Account.SuffixIndex);
        EXPECT_EQ(c.Active ? 1 : 0, rig.Account.Active);
    }
}
