// tests/ui/UpgradeCheckTest.cpp — Check for Upgrade against a maker page on loopback: the query
// it sends, the box it shows for each kind of reply (exact text, icon, whether the browser is
// offered), the browser step, the refusal, the wait cursor and DialogOpen.
#include <gtest/gtest.h>

#include "app/MainPresenter.h"
#include "support/FakeProvider.h"
#include "support/FakeToolsView.h"
#include "ui/UpgradeCheck.h"

namespace {

// Drives RunUpgradeCheck against a CFakeProvider maker page on loopback and checks what a
// CFakeToolsView records. The fixture points the home page at the provider, so each Check call
// installs a reply for /checkupgrade.asp, runs the command once with the fixed version and returns
// the view's calls in order: a wait cursor, a normal cursor, then one box and whatever follows it.
// Table-driven tests feed reply bodies through this path. Others inspect the request the provider
// captured, the proxy route, a refused connection, the answers to the browser question and the
// refusal while State is not idle. The last test calls the URL builder and the reply judge
// directly.
constexpr uint32_t kTestTimeoutMs = 3000;
const char* const kVersion = "1.2.2.1";
// Appended to the server's text only in "ask" boxes; the expected strings in the tables
// concatenate it after that text.
const std::string kTail = "\n\nWould you like to open Orvex web site in your default browser?";
// Expected with the plain icon whenever the reply lacks a usable pair of markers or is empty.
const std::string kInvalid = "Invalid information was received from the server.";

// Wraps a body in a minimal HTTP 200 response; the CRLF lines around the body mean every case
// parses markers with line breaks on both sides.
std::string Page(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n<html><body>\r\n" + body + "\r\n</body></html>\r\n";
}

class UpgradeCheck : public ::testing::Test {
protected:
    // Fresh options per run: the home page is the provider's own root URL, so the query stays on
    // loopback, and the timeout cap keeps a stalled case within three seconds.
    CUpgradeOptions Options() const {
        CUpgradeOptions options;
        options.HomePageUrl = Maker.Url("");
        options.TimeoutCapMs = kTestTimeoutMs;
        return options;
    }
    // Runs the command against a maker page with that reply; the calls the view saw.
    std::vector<std::string> Check(const std::string& reply, CFakeToolsView& view) {
        // The answer must be installed before the run, because RunUpgradeCheck makes its request
        // and shows its box within this one call.
        Maker.Answer("/checkupgrade.asp", reply);
        RunUpgradeCheck(State, view, kVersion, Options());
        return view.Calls;
    }

    CFakeProvider Maker;
    // Passed to each CFakeToolsView so the view can record whether DialogOpen was set at each of
    // its calls.
    CEngineState State;
};

struct CReplyCase {
    const char* Name;
    std::string Reply;
    std::string Box;  // the expected box: "message <icon> <text>" or "ask <text>"
};

TEST_F(UpgradeCheck, EachKindOfReplyGivesItsBox) {
    const CReplyCase cases[] = {
        {"YES with text, backslash-n as line breaks",
         Page("<!-- UPGRADE=YES -->\r\n<!-- UPGRADEINFO = Version 2.0 is out.\\nIt fixes Things. -->"),
         "ask Version 2.0 is out.\nIt fixes Things." + kTail},
        {"lower-case yes is not YES; backslash-n stays as written",
         Page("<!-- UPGRADE=yes --><!-- UPGRADEINFO = Latest.\\nThanks. -->"),
         "message information Latest.\\nThanks."},
        {"NO shows the text with the information icon",
         Page("<!-- UPGRADE=NO -->\n<!-- UPGRADEINFO = You have the latest version. -->"),
         "message information You have the latest version."},
        {"blanks around both values are stripped",
         Page("<!-- UPGRADE=  \t YES \r\n -->\r\n<!-- UPGRADEINFO =    New\\n version!  \t-->"),
         "ask New\n version!" + kTail},
        {"no upgrade marker", Page("<!-- UPGRADEINFO = Hello -->"), "message plain " + kInvalid},
        {"YES without the information marker", Page("<!-- UPGRADE=YES -->"), "message plain " + kInvalid},
        {"markers in another letter case do not count",
         Page("<!-- upgrade=YES --><!-- upgradeinfo = Hello -->"), "message plain " + kInvalid},
        {"neither marker closed", Page("<!-- UPGRADE=YES <!-- UPGRADEINFO = Hello"), "message plain " + kInvalid},
        {"the information marker not closed", Page("<!-- UPGRADE=NO -->\n<!-- UPGRADEINFO = Hello"),
         "message plain " + kInvalid},
        {"an empty value", Page("<!-- UPGRADE= --><!-- UPGRADEINFO = Hello -->"), "message plain " + kInvalid},
        {"an information text of blanks only", Page("<!-- UPGRADE=YES --><!-- UPGRADEINFO =    -->"),
         "message plain " + kInvalid},
        {"a server that closes without sending anything", "", "message plain " + kInvalid},
    };
    // A fresh view per case keeps Calls, Opened and DialogOpenDuring from piling up, while Maker
    // and State are reused and Answer replaces the reply for the path.
    for (const CReplyCase& c : cases) {
        CFakeToolsView view(State);
        const std::vector<std::string> calls = Check(c.Reply, view);
        ASSERT_EQ(calls.size(), 3u) << c.Name;
        EXPECT_EQ(calls[0], "cursor wait") << c.Name;
        EXPECT_EQ(calls[1], "cursor normal") << c.Name;
        EXPECT_EQ(calls[2], c.Box) << c.Name;
        EXPECT_TRUE(view.Opened.empty()) << c.Name << ": the browser opens only on Yes";
        // DialogOpen must be set during all three view calls, the cursor changes included, and
        // cleared once the command returns.
        EXPECT_EQ(view.DialogOpenDuring, std::vector<bool>(3, true)) << c.Name;
        EXPECT_FALSE(State.DialogOpen) << c.Name;
    }
}

TEST_F(UpgradeCheck, SendsTheQueryWithTheVersionAndTheBrowserAgent) {
    CFakeToolsView view(State);
    // The reply's content does not matter here; only the captured request is checked.
    Check(Page("<!-- UPGRADE=NO --><!-- UPGRADEINFO = x -->"), view);
    ASSERT_EQ(Maker.RequestCount(), 1u);
    const std::string request = Maker.Requests()[0];
    // The version goes into the query as written, and without a proxy the request line carries
    // only the path, over HTTP/1.0.
    EXPECT_EQ(CFakeProvider::RequestLine(request), "GET /checkupgrade.asp?App=Ulmeta&Ver=1.2.2.1 HTTP/1.0");
    EXPECT_EQ(CFakeProvider::HeaderLine(request, "User-Agent"),
              "User-Agent: Mozilla/4.0 (compatible; MSIE 5.5; Windows 98; CNETHomeBuild03171999)");
}

TEST_F(UpgradeCheck, GoesThroughTheProxyOfTheSettings) {
    {
        // The lock is released at the end of this block, before the command runs.
        std::lock_guard<std::mutex> lock(State.Mutex);
        State.Settings.Record.UseProxy = 1;
        State.Settings.Record.ProxyServer = "127.0.0.1";
        // The proxy is the provider itself, so a request reaching it shows that the proxy was
        // used.
        State.Settings.Record.ProxyPort = Maker.Port();
    }
    Maker.Answer("/checkupgrade.asp", Page("<!-- UPGRADE=NO --><!-- UPGRADEINFO = Via proxy. -->"));
    CFakeToolsView view(State);
    CUpgradeOptions options;  // the maker's own home page: only the proxy on loopback is reached
    options.TimeoutCapMs = kTestTimeoutMs;
    RunUpgradeCheck(State, view, kVersion, options);
    ASSERT_EQ(Maker.RequestCount(), 1u);
    // Through a proxy the request line carries the absolute URL of the default home page instead
    // of a path.
    EXPECT_EQ(CFakeProvider::RequestLine(Maker.Requests()[0]),
              "GET http://www.orvex.com/checkupgrade.asp?App=Ulmeta&Ver=1.2.2.1 HTTP/1.0");
    EXPECT_EQ(view.Calls.back(), "message information Via proxy.");
}

TEST_F(UpgradeCheck, AFailedRequestShowsTheClientsErrorWithoutIcon) {
    // The provider goes out of scope at the end of the block, leaving a port with no listener, so
    // the connection is refused.
    uint16_t closedPort = 0;
    {
        CFakeProvider gone;
        closedPort = gone.Port();
    }
    CFakeToolsView view(State);
    CUpgradeOptions options = Options();
    options.HomePageUrl = "http://127.0.0.1:" + std::to_string(closedPort);
    RunUpgradeCheck(State, view, kVersion, options);
    ASSERT_EQ(view.Messages.size(), 1u);
    EXPECT_EQ(view.Messages[0].Kind, EMessageKind::kPlain);
    // rfind from position 0 tests for a prefix; the code in parentheses is not compared.
    EXPECT_EQ(view.Messages[0].Text.rfind("Unable to connect. (", 0), 0u) << view.Messages[0].Text;
    // A failed request never reaches the browser question.
    EXPECT_TRUE(view.Questions.empty());
}

struct CBrowserCase {
    const char* Name;
    bool Yes;
    bool BrowserOpens;
    std::vector<std::string> AfterQuestion;
};

TEST_F(UpgradeCheck, YesOpensTheHomePageAndReportsABrowserThatFails) {
    const std::string home = Maker.Url("");
    const CBrowserCase cases[] = {
        {"No", false, true, {}},
        {"Yes", true, true, {"open " + home}},
        {"Yes, no browser", true, false, {"open " + home, "message exclamation Unable to open default browser."}},
    };
    for (const CBrowserCase& c : cases) {
        CFakeToolsView view(State);
        // YesAnswer is the answer to the question box; OpenAnswer is what the view reports when
        // asked to open the browser.
        view.YesAnswer = c.Yes;
        view.OpenAnswer = c.BrowserOpens;
        const std::vector<std::string> calls = Check(Page("<!-- UPGRADE=YES --><!-- UPGRADEINFO = 2.0 -->"), view);
        ASSERT_GE(calls.size(), 3u) << c.Name;
        EXPECT_EQ(calls[2], "ask 2.0" + kTail) << c.Name;
        // Everything after the question: nothing on No, opening the home page on Yes, and an
        // exclamation box as well when opening reports failure.
        EXPECT_EQ(std::vector<std::string>(calls.begin() + 3, calls.end()), c.AfterQuestion) << c.Name;
        // DialogOpen stays set across every call, however many there are in the case.
        EXPECT_EQ(view.DialogOpenDuring, std::vector<bool>(calls.size(), true)) << c.Name;
        EXPECT_FALSE(State.DialogOpen) << c.Name;
    }
}

TEST_F(UpgradeCheck, RefusedDuringAPassWithoutARequest) {
    // With Idle false a pass is running, so the command must refuse before it touches the cursor
    // or the network.
    State.Idle = false;
    CFakeToolsView view(State);
    Check(Page("<!-- UPGRADE=YES --><!-- UPGRADEINFO = 2.0 -->"), view);
    EXPECT_EQ(view.Calls, std::vector<std::string>{std::string("message information ") + kWaitForUpdateText});
    // The refusal box is the only call, and DialogOpen is not set while it shows.
    EXPECT_EQ(view.DialogOpenDuring, std::vector<bool>{false});
    EXPECT_EQ(Maker.RequestCount(), 0u);
}

TEST(UpgradeQuery, UrlAndJudgingWithoutAReply) {
    EXPECT_EQ(UpgradeQueryUrl("http://www.orvex.com", "1.2.2.1"),
              "http://www.orvex.com/checkupgrade.asp?App=Ulmeta&Ver=1.2.2.1");
    // With an empty reply and an error text, the judge passes the error through as a plain message
    // instead of the invalid-information text.
    const CUpgradeAnswer failed = JudgeUpgradeReply("", "Unable to connect. (10061)");
    EXPECT_EQ(failed.Kind, CUpgradeAnswer::kMessage);
    EXPECT_EQ(failed.Icon, EMessageKind::kPlain);
    EXPECT_EQ(failed.Text, "Unable to connect. (10061)");
}

}  // namespace
