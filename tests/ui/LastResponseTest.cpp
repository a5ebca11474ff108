// tests/ui/LastResponseTest.cpp — the last-response command: its texts, its line ends, its
// refusals and when it holds DialogOpen.
#include <gtest/gtest.h>

#include "app/MainPresenter.h"
#include "support/FakeToolsView.h"
#include "support/ToolsAccount.h"
#include "ui/LastResponse.h"

namespace {

// An account that got reply; its user name is its host.
CAccount MakeAccount(int serviceId, const std::string& host, int suffix, const std::string& reply) {
    // The host is passed as both host and user name, with an empty password, and the reply goes in
    // as the sixth argument.
    return ToolsAccount(serviceId, host, suffix, host, "", reply);
}

struct CLineEndCase {
    const char* Name;
    std::string In;
    std::string Out;
};

// LF, CR and CR LF each become one CR LF, and an existing CR LF is not doubled. CR LF is matched
// only in that order, so "\r\r\n" is a lone CR plus a CR LF (two breaks) and "\n\r" is two lone
// ends (two breaks). Line ends at the very start and end are converted too.
TEST(LastResponseLineEnds, EveryLineEndBecomesOneCrLf) {
    const CLineEndCase cases[] = {
        {"empty", "", ""},
        {"no line end", "GOOD 1.2.3.4", "GOOD 1.2.3.4"},
        {"bare LF", "HTTP/1.0 200 OK\nSERVER: X\n\nGOOD", "HTTP/1.0 200 OK\r\nSERVER: X\r\n\r\nGOOD"},
        {"CR LF kept", "HTTP/1.0 200 OK\r\n\r\nGOOD\r\n", "HTTP/1.0 200 OK\r\n\r\nGOOD\r\n"},
        {"bare CR", "A\rB", "A\r\nB"},
        {"mixed", "A\r\nB\nC\rD", "A\r\nB\r\nC\r\nD"},
        {"CR CR LF is two breaks", "A\r\r\nB", "A\r\n\r\nB"},
        {"LF CR is two breaks", "A\n\rB", "A\r\n\r\nB"},
        {"leading and trailing", "\nA\n", "\r\nA\r\n"},
    };
    // The case name is streamed after each check so a failure names its row.
    for (const CLineEndCase& c : cases) EXPECT_EQ(WithCrLfLineEnds(c.In), c.Out) << c.Name;
}

struct CTextsCase {
    const char* Name;
    CAccount Account;
    std::string Label;
    std::string Body;
};

// The caption is the same for every account. The label names the account's full host; with custom
// suffix 0 or an id past the table, 99, it is the host as typed. The body is the reply with its
// line ends converted, and empty when no reply was kept.
TEST(LastResponseTexts, CaptionLabelAndBody) {
    const CServiceTable table = BuildServiceTable();
    const CTextsCase cases[] = {
        {"suffix chosen", MakeAccount(3, "myhome", 2, "HTTP/1.0 200 OK\nGOOD 1.2.3.4"),
         "Last service HTTP response for myhome.dyndns.info:", "HTTP/1.0 200 OK\r\nGOOD 1.2.3.4"},
        {"custom suffix names the host alone", MakeAccount(7, "box.example.org", 0, "X"),
         "Last service HTTP response for box.example.org:", "X"},
        {"never got a reply", MakeAccount(1, "alice", 0, ""),
         "Last service HTTP response for alice.kestrel.net:", ""},
        {"unknown provider falls back to the last row", MakeAccount(99, "h.example.net", 0, "R\r\n"),
         "Last service HTTP response for h.example.net:", "R\r\n"},
        {"duckdns: the name with the row's domain", MakeAccount(12, "home", 0, "HTTP/1.0 200 OK\n\nKO"),
         "Last service HTTP response for home.duckdns.org:", "HTTP/1.0 200 OK\r\n\r\nKO"},
        {"deSEC: the full name as typed", MakeAccount(14, "x.dedyn.io", 0, "badauth"),
         "Last service HTTP response for x.dedyn.io:", "badauth"},
    };
    for (const CTextsCase& c : cases) {
        const CLastResponseTexts texts = LastResponseTexts(table, c.Account);
        // The caption is checked the same in every row: it does not depend on the account.
        EXPECT_EQ(texts.Caption, "Last service response") << c.Name;
        EXPECT_EQ(texts.Label, c.Label) << c.Name;
        EXPECT_EQ(texts.Body, c.Body) << c.Name;
    }
}

TEST(LastResponseTexts, AVeryLongReplyIsShownUpToTheLimitWithANote) {
    const CServiceTable table = BuildServiceTable();
    // head grows by "LINE\n" until it reaches the limit and is then cut to exactly
    // kShownReplyLimit bytes, so it may end in the middle of a word.
    std::string head;
    while (head.size() < kShownReplyLimit) head += "LINE\n";
    head.resize(kShownReplyLimit);
    std::string converted;
    // converted is head with each LF turned into CR LF. It is the expected shown text and can be
    // longer than the limit, because the limit counts bytes of the raw reply, before conversion.
    for (char c : head) converted += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // Extra is how many bytes follow the first kShownReplyLimit. Zero gives no note. One gives the
    // body converted + "\r\n\r\n(The reply goes on for 1 more bytes, not shown here.)". The last
    // row makes the whole reply 64 * 1024 * 1024 bytes.
    const struct {
        const char* Name;
        size_t Extra;
        std::string Tail;
    } cases[] = {
        {"exactly the limit", 0, ""},
        {"one byte more", 1, "\r\n\r\n(The reply goes on for 1 more bytes, not shown here.)"},
        {"the client's bound", 64u * 1024u * 1024u - kShownReplyLimit,
         "\r\n\r\n(The reply goes on for " + std::to_string(64u * 1024u * 1024u - kShownReplyLimit) +
             " more bytes, not shown here.)"},
    };
    for (const auto& c : cases) {
        const CLastResponseTexts texts =
            LastResponseTexts(table, MakeAccount(1, "big", 0, head + std::string(c.Extra, 'X')));
        EXPECT_EQ(texts.Body, converted + c.Tail) << c.Name;
    }
}

// An account keeps only the head of a long reply and its length: the window shows the same text
// and the same note as for the whole reply.
TEST(LastResponseTexts, AKeptReplyShowsTheWholeReplysNote) {
    const CServiceTable table = BuildServiceTable();
    // The reply sizes are exactly the limit, one byte over, and 5 MiB over.
    for (const size_t extra : {size_t{0}, size_t{1}, size_t{5u * 1024u * 1024u}}) {
        const std::string reply = std::string(kShownReplyLimit, 'A') + std::string(extra, 'B');
        // kept starts with no reply; KeepReply then stores what it keeps of the long reply. Its
        // shown body must equal the body built from an account holding the whole reply.
        CAccount kept = MakeAccount(1, "big", 0, "");
        kept.KeepReply(reply);
        EXPECT_EQ(LastResponseTexts(table, MakeAccount(1, "big", 0, reply)).Body, LastResponseTexts(table, kept).Body)
            << extra;
        const std::string note = "(The reply goes on for " + std::to_string(extra) + " more bytes, not shown here.)";
        // The note with the exact count appears only when extra > 0; at exactly the limit there is
        // none.
        EXPECT_EQ(extra > 0, LastResponseTexts(table, kept).Body.find(note) != std::string::npos) << extra;
    }
}

class LastResponseCommand : public ::testing::Test {
protected:
    void SetUp() override {
        State.ServiceTable = BuildServiceTable();
        // Row 0 uses service 3 with suffix 0; row 1 is a custom host whose reply has bare LF line
        // ends.
        State.Accounts = {MakeAccount(3, "first", 0, "FIRST REPLY"),
                          MakeAccount(11, "second.example.com", 0, "HTTP/1.0 200 OK\nSTATUS=1\n")};
    }
    CEngineState State;
    CFakeToolsView View{State};
};

// Each command case gives the Idle flag, the selected row (-1 for none), the view calls expected
// in order, and the DialogOpen value seen at each of those calls.
struct CCommandCase {
    const char* Name;
    bool Idle;
    int Selected;
    std::vector<std::string> Calls;
    std::vector<bool> DialogOpenDuring;
};

// While a pass runs, the wait box is the only call and DialogOpen is still false: the command
// returns before asking for the selection. When idle, DialogOpen is true for the selection query
// and for the box or window after it. Row 2 is past the two-account list and is refused like no
// selection. State.DialogOpen must be false again after each run.
TEST_F(LastResponseCommand, RefusalsSelectionAndDialogOpen) {
    const std::string wait = std::string("message information ") + kWaitForUpdateText;
    const std::string select = "message exclamation Select an account from the list and try again.";
    const CCommandCase cases[] = {
        {"a pass runs", false, 1, {wait}, {false}},
        {"nothing selected", true, -1, {"select", select}, {true, true}},
        {"a row past the list", true, 2, {"select", select}, {true, true}},
        {"second row", true, 1, {"select", "window"}, {true, true}},
    };
    for (const CCommandCase& c : cases) {
        // A fresh view per case starts with empty Calls. State is shared and only Idle changes
        // between cases.
        CFakeToolsView view(State);
        view.Selected = c.Selected;
        State.Idle = c.Idle;
        RunLastResponseCommand(State, view);
        EXPECT_EQ(view.Calls, c.Calls) << c.Name;
        EXPECT_EQ(view.DialogOpenDuring, c.DialogOpenDuring) << c.Name;
        EXPECT_FALSE(State.DialogOpen) << c.Name;
    }
}

TEST_F(LastResponseCommand, ShowsTheSelectedAccountsReply) {
    // Row 1 is the custom-suffix account: its label names the host alone, and each LF in its reply
    // becomes CR LF.
    View.Selected = 1;
    RunLastResponseCommand(State, View);
    ASSERT_EQ(View.Windows.size(), 1u);
    EXPECT_EQ(View.Windows[0].Caption, "Last service response");
    EXPECT_EQ(View.Windows[0].Label, "Last service HTTP response for second.example.com:");
    EXPECT_EQ(View.Windows[0].Body, "HTTP/1.0 200 OK\r\nSTATUS=1\r\n");
}

TEST_F(LastResponseCommand, AnAccountWithoutAReplyOpensEmptyNamingItsHost) {
    // With its reply cleared, row 0 still opens the window with an empty body and no box. Service
    // 3 with suffix 0 gives first.dyndns.org, while suffix 2 gave .info in the texts table.
    State.Accounts[0].LastResponse.clear();
    View.Selected = 0;
    RunLastResponseCommand(State, View);
    ASSERT_EQ(View.Windows.size(), 1u);
    EXPECT_EQ(View.Windows[0].Label, "Last service HTTP response for first.dyndns.org:");
    EXPECT_EQ(View.Windows[0].Body, "");
    EXPECT_TRUE(View.Messages.empty());
}

}  // namespace
