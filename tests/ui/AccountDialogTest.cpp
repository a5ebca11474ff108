// tests/ui/AccountDialogTest.cpp — the account dialog's logic against an in-memory view: the two
// lists, host-name mirroring, the checks of OK in their order with the focus on the field at
// fault, trimming and the limits of the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ServiceTable.h"
#include "ui/AccountDialog.h"
#include "platform/PlainText.h"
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

// The eleven rows every version has: the cases below are theirs.
CServiceTable ElevenRows() {
    CServiceTable table = BuildServiceTable();
    table.resize(11);
    return table;
}

struct CDialogRig {
    CServiceTable Table = ElevenRows();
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
    const CServiceTable table = ElevenRows();  // the rig's rows; the later rows: OkOfTheNewRowsByTheirEntries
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

// ---- the rows after the eleven

TEST(AccountDialogRows, TheServiceListHoldsEveryRowInTableOrderAndAnAccountSelectsItsOwn) {
    const CServiceTable table = BuildServiceTable();
    std::vector<std::string> names;
    for (const CServiceDef& row : table) names.push_back(row.Name);
    for (size_t position = 0; position < table.size(); ++position) {
        SCOPED_TRACE(table[position].Name);
        CMemoryDialogView view;
        CAccount account;
        account.ServiceId = table[position].Id;
        CAccountDialog dialog(view, table, account, kEditAccountCaption);
        dialog.Initialise();
        ASSERT_EQ(names, view.List(kCtlService).Items);
        EXPECT_EQ(static_cast<int>(position), view.GetListSelection(kCtlService));
        EXPECT_EQ(table[position].Id, dialog.SelectedService().Id);
    }
    // A list position is a table position; one past the list changes nothing.
    CMemoryDialogView view;
    CAccount account;
    CAccountDialog dialog(view, table, account, kNewAccountCaption);
    dialog.Initialise();
    dialog.OnServiceChanged(static_cast<int>(table.size()) - 1);
    EXPECT_EQ(20, dialog.SelectedService().Id);
    dialog.OnServiceChanged(static_cast<int>(table.size()));
    EXPECT_EQ(20, dialog.SelectedService().Id);
}

namespace {

// The program's rows and three more: two that keep AAAA records, the first with a zone, and one
// that does not.
constexpr int kZoneRowId = 90;
constexpr int kIPv6RowId = 91;
constexpr int kNoIPv6RowId = 92;
CServiceTable TableWithZoneRow() {
    CServiceTable table = BuildServiceTable();
    CServiceDef zoned = FindService(table, 15);
    zoned.Id = kZoneRowId;
    zoned.Name = "zone.test";
    zoned.ZoneLabel = "Zone (optional):";
    zoned.SupportsIPv6 = 1;
    table.push_back(zoned);
    CServiceDef aaaa = FindService(table, 15);
    aaaa.Id = kIPv6RowId;
    aaaa.Name = "aaaa.test";
    aaaa.SupportsIPv6 = 1;
    table.push_back(aaaa);
    CServiceDef plain = aaaa;
    plain.Id = kNoIPv6RowId;
    plain.Name = "plain.test";
    plain.SupportsIPv6 = 0;
    table.push_back(plain);
    return table;
}

int PositionOf(const CServiceTable& table, int id) {
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].Id == id) return static_cast<int>(i);
    return -1;
}

}  // namespace

TEST(AccountDialogRows, EachRowShowsTheEntriesItTakesUnderItsLabels) {
    const CServiceTable table = TableWithZoneRow();
    enum : unsigned { kUser = 1, kSuffix = 2, kZone = 4, kOwnUrl = 8, kHostEnabled = 16 };
    const struct {
        int Id;
        unsigned Shows;
        const char* User;
        const char* Password;
        const char* Host;
    } cases[] = {
        {3, kUser | kSuffix | kHostEnabled, "Username:", "Password:", "Hostname:"},
        {1, kUser | kSuffix, "Username:", "Password:", "Hostname:"},  // the host is the user name
        {11, kUser | kSuffix | kHostEnabled, "Username:", "Password:", "Hostname:"},  // " <-- Custom" as always
        {12, kSuffix | kHostEnabled, "", "Token:", "Hostname:"},
        {14, kHostEnabled, "", "Token:", "Hostname:"},
        {15, kHostEnabled, "", "Token:", "Hostname:"},
        {16, kUser | kHostEnabled, "Username:", "Password:", "Hostname:"},
        {17, kHostEnabled, "", "Key:", "Hostname:"},
        {18, kHostEnabled, "", "Token:", "Hostname:"},
        {19, kUser | kHostEnabled, "Domain:", "Password:", "Host (or @):"},
        {20, kUser | kOwnUrl | kHostEnabled, "Username:", "Password:", "Hostname:"},
        {kZoneRowId, kZone | kHostEnabled, "", "Token:", "Hostname:"},
        {kNoIPv6RowId, kHostEnabled, "", "Token:", "Hostname:"},
    };
    for (const auto& c : cases) {
        // Opened on an account of the row, and chosen after a row that shows what this one hides.
        for (const int from : {0, 20, kZoneRowId, kNoIPv6RowId}) {
            SCOPED_TRACE(std::to_string(c.Id) + (from ? " after " + std::to_string(from) : " opened"));
            CMemoryDialogView view;
            CAccount account;
            account.ServiceId = from ? from : c.Id;
            CAccountDialog dialog(view, table, account, kEditAccountCaption);
            dialog.Initialise();
            if (from) dialog.OnServiceChanged(PositionOf(table, c.Id));
            ASSERT_EQ(c.Id, dialog.SelectedService().Id);
            EXPECT_EQ((c.Shows & kUser) != 0, view.IsShown(kCtlUserName));
            if (c.Shows & kUser) {
                EXPECT_EQ(c.User, view.Label(kCtlUserName));
            }
            EXPECT_TRUE(view.IsShown(kCtlPassword));
            EXPECT_EQ(c.Password, view.Label(kCtlPassword));
            EXPECT_TRUE(view.IsShown(kCtlHostName));
            EXPECT_EQ(c.Host, view.Label(kCtlHostName));
            EXPECT_EQ((c.Shows & kHostEnabled) != 0, view.IsEnabled(kCtlHostName));
            EXPECT_EQ((c.Shows & kSuffix) != 0, view.IsShown(kCtlSuffix));
            EXPECT_EQ((c.Shows & kZone) != 0, view.IsShown(kCtlZone));
            if (c.Shows & kZone) {
                EXPECT_EQ("Zone (optional):", view.Label(kCtlZone));
            }
            for (int control : {kCtlUpdateUrl, kCtlMarkers, kCtlUrlPreview})
                EXPECT_EQ((c.Shows & kOwnUrl) != 0, view.IsShown(control)) << control;
            // The IPv6 box is always there; where the row has no AAAA records it is off, with the note
            // (the fixture's rows 90 and 92 take the two ways).
            const bool ipv6 = FindService(table, c.Id).SupportsIPv6 != 0;
            EXPECT_TRUE(view.IsShown(kCtlIPv6));
            EXPECT_EQ(kIPv6CheckText, view.GetText(kCtlIPv6));
            EXPECT_EQ(ipv6, view.IsEnabled(kCtlIPv6));
            EXPECT_EQ(!ipv6, view.IsShown(kCtlIPv6Note));
            EXPECT_EQ("This service does not take IPv6 updates.", view.GetText(kCtlIPv6Note));
            for (int control : {kCtlService, kCtlPassword, kCtlActive}) EXPECT_TRUE(view.IsShown(control));
            EXPECT_EQ(c.Id <= 11, view.IsShown(kCtlHint));
        }
    }
}

TEST(AccountDialogRows, TheIPv6BoxHoldsTheAccountsChoiceOnlyWhereTheRowTakesIt) {
    const CServiceTable table = TableWithZoneRow();
    const int zoned = PositionOf(table, kZoneRowId);
    const int aaaa = PositionOf(table, kIPv6RowId);
    const int plain = PositionOf(table, kNoIPv6RowId);
    const struct {
        const char* Name;
        int Stored;             // the account's IPv6 before the dialog
        std::vector<int> Rows;  // list positions chosen in turn after opening (after the tick, if any)
        bool Tick;              // the user ticks the box first
        bool WantShown;         // the box as shown before OK
        int WantStored;
    } cases[] = {
        {"kept as stored", 1, {}, false, true, 1},
        {"ticked by the user", 0, {}, true, true, 1},
        {"a row without AAAA records shows it off", 1, {plain}, false, false, 0},
        {"and back: the account's choice again", 1, {plain, zoned}, false, true, 1},
        {"the user's tick goes along to another row with them", 0, {aaaa}, true, true, 1},
        {"but not through a row without them", 0, {plain, aaaa}, true, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        CMemoryDialogView view;
        CAccount account;
        account.ServiceId = kZoneRowId;
        account.IPv6 = c.Stored;
        CAccountDialog dialog(view, table, account, kEditAccountCaption);
        dialog.Initialise();
        if (c.Tick) view.SetCheck(kCtlIPv6, true);
        for (int row : c.Rows) {
            view.SelectListItem(kCtlService, row);
            dialog.OnServiceChanged(row);
        }
        EXPECT_EQ(c.WantShown, view.GetCheck(kCtlIPv6));
        view.SetText(kCtlPassword, "tok");
        view.SetText(kCtlHostName, "home");
        ASSERT_TRUE(dialog.OnOk()) << testing::PrintToString(view.MessageTexts());
        EXPECT_EQ(c.WantStored, account.IPv6);
    }
    // A box the user cannot reach (disabled) stores nothing, even if it reads as ticked.
    CMemoryDialogView view;
    CAccount account;
    account.ServiceId = kNoIPv6RowId;
    account.IPv6 = 1;
    CAccountDialog dialog(view, table, account, kEditAccountCaption);
    dialog.Initialise();
    EXPECT_FALSE(view.GetCheck(kCtlIPv6));
    view.SetCheck(kCtlIPv6, true);
    view.SetText(kCtlPassword, "tok");
    view.SetText(kCtlHostName, "home");
    ASSERT_TRUE(dialog.OnOk());
    EXPECT_EQ(0, account.IPv6);
}

TEST(AccountDialogRows, TheZoneIsOptionalAndKeptOnlyByARowThatTakesOne) {
    const CServiceTable table = TableWithZoneRow();
    const std::string longZone(kHostNameCapacity + 1, 'z');
    const struct {
        const char* Name;
        int ServiceId;
        const char* Zone;
        const char* WantMessage;  // "" when OK passes
        const char* WantZone;
    } cases[] = {
        {"given, trimmed", kZoneRowId, " example.org ", "", "example.org"},
        {"left empty", kZoneRowId, "  ", "", ""},
        {"too long", kZoneRowId, longZone.c_str(), "Zone is too long: the accounts file keeps at most 254 characters.", ""},
        {"a / in the zone", kZoneRowId, "example.org/x",
         "Zone cannot contain blanks, control characters or the characters \"@\", \"/\", \"?\", \"#\" and \"%\".", ""},
        {"a blank in the zone", kZoneRowId, "example .org",
         "Zone cannot contain blanks, control characters or the characters \"@\", \"/\", \"?\", \"#\" and \"%\".", ""},
        {"a row without a zone drops the old one", 15, "example.org", "", ""},
        {"one of the eleven drops it too", 3, "example.org", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        CMemoryDialogView view;
        CAccount account;
        account.ServiceId = kZoneRowId;
        account.Zone = "old.example";
        CAccountDialog dialog(view, table, account, kEditAccountCaption);
        dialog.Initialise();
        EXPECT_EQ("old.example", view.GetText(kCtlZone));
        EXPECT_EQ(kHostNameCapacity, view.Limit(kCtlZone));
        if (c.ServiceId != kZoneRowId) dialog.OnServiceChanged(PositionOf(table, c.ServiceId));
        view.SetText(kCtlUserName, "u");
        view.SetText(kCtlPassword, "pw");
        view.SetText(kCtlHostName, "home");
        view.SetText(kCtlZone, c.Zone);
        const bool passed = dialog.OnOk();
        EXPECT_EQ(std::string(c.WantMessage).empty(), passed);
        if (!passed) {
            EXPECT_EQ(std::vector<std::string>{c.WantMessage}, view.MessageTexts());
            EXPECT_EQ(kCtlZone, view.Focused);
            EXPECT_EQ("old.example", account.Zone);
            continue;
        }
        EXPECT_EQ(c.WantZone, account.Zone);
        EXPECT_EQ(c.ServiceId, account.ServiceId);
    }
}

TEST(AccountDialogRows, TheCustomPreviewFollowsTheTypingAndNeverShowsThePassword) {
    const CServiceTable table = BuildServiceTable();
    CMemoryDialogView view;
    CAccount account;
    account.ServiceId = 20;
    account.UserName = "bob";
    account.Password = "pw0";
    account.HostName = "box.test";
    account.UrlTemplate = "https://%UID%:%PASS%@router.test/u?ip=%IP%";
    account.Markers = "good";
    CAccountDialog dialog(view, table, account, kEditAccountCaption);
    dialog.Initialise();
    EXPECT_EQ("https://bob:***@router.test/u?ip=%IP%", view.GetText(kCtlUrlPreview));
    // Each step: an entry typed into, then what the preview shows (the window forwards every
    // change of these edits to OnEntriesChanged).
    const struct {
        int Control;
        const char* Text;
        const char* WantPreview;
    } steps[] = {
        {kCtlUpdateUrl, "h", "h"},
        {kCtlUpdateUrl, "https://router.test/u?h=%HOST%", "https://router.test/u?h=box.test"},
        {kCtlHostName, "my box", "https://router.test/u?h=my%20box"},
        {kCtlUpdateUrl, "https://router.test/u?u=%NEUID%&p=%NEPASS%", "https://router.test/u?u=bob&p=***"},
        {kCtlUserName, "a b", "https://router.test/u?u=a%20b&p=***"},
        {kCtlPassword, "s3cr#t", "https://router.test/u?u=a%20b&p=***"},
        {kCtlUpdateUrl, "https://%UID%:%PASS%@router.test/%PASS%", "https://a+b:***@router.test/***"},
        {kCtlUpdateUrl, "", ""},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Text);
        view.Type(step.Control, step.Text);
        dialog.OnEntriesChanged();
        EXPECT_EQ(step.WantPreview, view.GetText(kCtlUrlPreview));
    }
    // Another row has no preview, and its OK keeps no template or markers of the Custom account.
    dialog.OnServiceChanged(PositionOf(table, 12));
    EXPECT_EQ("", view.GetText(kCtlUrlPreview));
    view.SetText(kCtlPassword, "tok");
    view.SetText(kCtlHostName, "home");
    ASSERT_TRUE(dialog.OnOk());
    EXPECT_EQ(12, account.ServiceId);
    EXPECT_EQ("", account.UrlTemplate);
    EXPECT_EQ("", account.Markers);
}

TEST(AccountDialogRows, OkOfTheNewRowsByTheirEntries) {
    const CServiceTable table = BuildServiceTable();
    const std::string longToken(kTokenCapacity + 1, 't');
    const struct {
        const char* Name;
        int ServiceId;
        const char* User;
        const char* Password;
        const char* Host;
        const char* WantMessage;  // "" when OK passes
        int WantFocus;
        const char* WantUser;
        const char* WantHost;
    } cases[] = {
        {"duckdns: no user name, the host stands in", 12, "", " tok-en ", " home ", "", 0, "home", "home"},
        {"duckdns: a full name loses the row's domain", 12, "", "tok", "home.duckdns.org", "", 0, "home", "home"},
        {"duckdns: a typed user name is dropped", 12, "ignored", "tok", "home", "", 0, "home", "home"},
        {"duckdns: the token is named", 12, "", "  ", "home", "Token cannot be blank.", kCtlPassword, "", ""},
        {"duckdns: the domain alone is no host", 12, "", "tok", ".duckdns.org", "Host name cannot be blank.", kCtlHostName, "", ""},
        {"he.net: the key is named", 17, "", "", "a.example.org", "Key cannot be blank.", kCtlPassword, "", ""},
        {"he.net: host blank", 17, "", "k", " ", "Host name cannot be blank.", kCtlHostName, "", ""},
        {"desec: a token may hold <", 14, "", "a<b", "x.dedyn.io", "", 0, "x.dedyn.io", "x.dedyn.io"},
        {"namecheap: the domain is named", 19, " ", "pw", "www", "Domain cannot be blank.", kCtlUserName, "", ""},
        {"namecheap: domain and host", 19, "example.com", "pw", "@", "", 0, "example.com", "@"},
        {"dynu: a colon in the user name", 16, "me:you", "pw", "me.dynu.net",
         kUserNameColonText, kCtlUserName, "", ""},
        {"dynu: user name as the eleven", 16, "", "pw", "me.example.net", "Username cannot be blank.", kCtlUserName, "", ""},
        {"dynv6: token too long", 15, "", longToken.c_str(), "z.dynv6.net",
         "Token is too long: the accounts file keeps at most 254 characters.", kCtlPassword, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        CMemoryDialogView view;
        CAccount account;
        account.ServiceId = c.ServiceId;
        CAccountDialog dialog(view, table, account, kNewAccountCaption);
        dialog.Initialise();
        ASSERT_EQ(c.ServiceId, dialog.SelectedService().Id);
        view.SetText(kCtlUserName, c.User);
        view.SetText(kCtlPassword, c.Password);
        view.SetText(kCtlHostName, c.Host);
        const bool passed = dialog.OnOk();
        EXPECT_EQ(std::string(c.WantMessage).empty(), passed);
        if (!passed) {
            EXPECT_EQ(std::vector<std::string>{c.WantMessage}, view.MessageTexts());
            EXPECT_EQ(c.WantFocus, view.Focused);
            EXPECT_EQ(0, account.ServiceId == c.ServiceId && !account.Password.empty());
            continue;
        }
        EXPECT_EQ(c.ServiceId, account.ServiceId);
        EXPECT_EQ(c.WantUser, account.UserName);
        EXPECT_EQ(c.WantHost, account.HostName);
        const std::string given = c.Password;
        EXPECT_EQ(given.substr(given.find_first_not_of(' '), given.find_last_not_of(' ') - given.find_first_not_of(' ') + 1),
                  account.Password);
    }
}

TEST(AccountDialogRows, TheCustomRowChecksItsUrlAndMarkersAndPreviewsTheUrlMasked) {
    const CServiceTable table = BuildServiceTable();
    const struct {
        const char* Name;
        const char* User;
        const char* Password;
        const char* Url;
        const char* Markers;
        const char* WantMessage;  // "" when OK passes
        int WantFocus;
        const char* WantPreview;
    } cases[] = {
        {"credentials in the user part", "bob", "s3cret", " https://%UID%:%PASS%@router.test/u?h=%HOST%&ip=%IP% ",
         "good, nochg", "", 0, "https://bob:***@router.test/u?h=box.test&ip=%IP%"},
        {"password in the query, masked there too", "", "a b", "http://router.test/u?key=%PASS%&pw=%NEPASS%", "OK", "",
         0, "http://router.test/u?key=***&pw=***"},
        {"no credentials at all", "", "", "https://router.test/ip=%IP%", "done", "", 0, "https://router.test/ip=%IP%"},
        {"no URL", "bob", "pw", "  ", "ok", kBlankUrlText, kCtlUpdateUrl, ""},
        {"another scheme", "bob", "pw", "ftp://router.test/%IP%", "ok", kUrlSchemeText, kCtlUpdateUrl,
         "ftp://router.test/%IP%"},
        {"the host a placeholder", "bob", "pw", "https://%HOST%/u", "ok", kUrlHostText, kCtlUpdateUrl, "https://box.test/u"},
        {"no host", "bob", "pw", "https:///u", "ok", kUrlHostText, kCtlUpdateUrl, "https:///u"},
        {"no markers", "bob", "pw", "https://router.test/u", " , ", kBlankMarkersText, kCtlMarkers, "https://router.test/u"},
        // The template becomes the request line: a blank or line end inside it would break it.
        {"a blank inside", "bob", "pw", "https://router.test/u p", "ok", kUrlCharText, kCtlUpdateUrl, "https://router.test/u p"},
        {"a line end inside", "bob", "pw", "https://router.test/u\r\nX: y", "ok", kUrlCharText, kCtlUpdateUrl,
         "https://router.test/u\r\nX: y"},
        {"a tab inside", "bob", "pw", "https://router.test/\tu", "ok", kUrlCharText, kCtlUpdateUrl, "https://router.test/\tu"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        CMemoryDialogView view;
        CAccount account;
        account.ServiceId = 20;
        CAccountDialog dialog(view, table, account, kNewAccountCaption);
        dialog.Initialise();
        ASSERT_EQ(20, dialog.SelectedService().Id);
        view.SetText(kCtlUserName, c.User);
        view.SetText(kCtlPassword, c.Password);
        view.SetText(kCtlHostName, "box.test");
        view.SetText(kCtlUpdateUrl, c.Url);
        view.SetText(kCtlMarkers, c.Markers);
        dialog.OnEntriesChanged();
        EXPECT_EQ(c.WantPreview, view.GetText(kCtlUrlPreview));
        if (std::string(c.Password).size() > 1)
            EXPECT_EQ(std::string::npos, view.GetText(kCtlUrlPreview).find(c.Password)) << "the password shows";
        const bool passed = dialog.OnOk();
        EXPECT_EQ(std::string(c.WantMessage).empty(), passed);
        if (!passed) {
            EXPECT_EQ(std::vector<std::string>{c.WantMessage}, view.MessageTexts());
            EXPECT_EQ(c.WantFocus, view.Focused);
            EXPECT_EQ("", account.UrlTemplate);
            continue;
        }
        EXPECT_EQ(20, account.ServiceId);
        EXPECT_EQ(plat::TrimBlanks(c.Url), account.UrlTemplate);
        EXPECT_EQ(plat::TrimBlanks(c.Markers), account.Markers);
        EXPECT_EQ(c.Password, account.Password);
        EXPECT_EQ("box.test", account.HostName);
    }
    // The other rows have no preview.
    CMemoryDialogView view;
    CAccount account;
    account.ServiceId = 12;
    CAccountDialog dialog(view, table, account, kNewAccountCaption);
    dialog.Initialise();
    EXPECT_EQ("", dialog.UrlPreview());
}
