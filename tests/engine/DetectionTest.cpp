// tests/engine/DetectionTest.cpp — DetectIp and its methods against loopback servers: the maker's
// pages, a custom page and local probes; the log lines, status texts and mails they leave.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Detection.h"
#include "engine/IpText.h"
#include "engine/PageFetch.h"
#include "support/FakeProvider.h"
#include "support/PassRig.h"
#include "support/TestSocket.h"

namespace {

using Lines = std::vector<std::string>;

// Header block of a 200 reply; each page below is this followed by its body.
const char kOkReply[] = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n";

// The prefix DetectIp writes on the detection status, built from the same clock value the code
// reads, so the texts compare exactly.
std::string StatusPrefix(int64_t when) { return plat::FormatLocalTime("%I:%M %p: ", when); }
std::string MailStamp(int64_t when) { return plat::FormatLocalTime("%I:%M %p %Z on %d %B %Y", when); }
// A loopback URL on a port nothing listens on, so a fetch of it fails, as FetchError expects.
std::string Unreachable() { return "http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()); }

// The error text a fetch of url gives under the rig's settings (what the log lines quote).
std::string FetchError(CPassRig& rig, const std::string& url) {
    std::string reply;
    const CFetchResult result = FetchPage(rig.Context.FetchSettings(), url, reply, 15000, EUserAgent::kBrowser);
    EXPECT_FALSE(result.Ok());
    return result.Text;
}

class ExternalDetection : public ::testing::Test {
protected:
    CPassRig Rig;
    CFakeProvider First;
    CFakeProvider Second;
    CFakeProvider Third;

    void SetUp() override {
        Rig.Record().DetectionMethod = 2;
        Rig.Record().LastIP = ParseDottedQuad("10.0.0.1");
        Rig.Record().LastChangeTime = 1000;
        Rig.Context.Servers.MakerWebServer = First.Url("");
        Rig.Context.Servers.MakerSecondServer = Second.Url("");
        Rig.Context.Servers.ThirdAddressServer = Third.Url("");
    }
};

// The first server is unreachable and the second answers with the marker, so the address comes
// from the second and the third is never asked. The request carries Ver and PID=77, the rig's
// program id.
TEST_F(ExternalDetection, FallsThroughToTheSecondPageAndNeverAsksTheThird) {
    Rig.Context.Servers.MakerWebServer = Unreachable();
    Second.Answer("/ulmeta/youripd.asp", std::string(kOkReply) + "<html><!--IPADDR=10.20.30.40--></html>");
    Third.Answer("/ulmeta/youripd.asp", std::string(kOkReply) + "<!--IPADDR=99.99.99.99-->");
    Rig.Store().NotifyIP = 1;

    EXPECT_EQ(kDetectChanged, DetectIp(Rig.Context));

    ASSERT_EQ(1u, Second.RequestCount());
    EXPECT_EQ("GET /ulmeta/youripd.asp?Ver=1.2.2.1&PID=77 HTTP/1.0",
              CFakeProvider::RequestLine(Second.Requests()[0]));
    EXPECT_EQ(0u, Third.RequestCount());
    const int64_t now = Rig.Clock.Now();
    EXPECT_EQ(ParseDottedQuad("10.20.30.40"), Rig.Record().LastIP);
    EXPECT_EQ(now, Rig.Record().LastChangeTime);
    EXPECT_EQ(StatusPrefix(now) + "OK.", Rig.Record().DetectionStatus);
    // The log names only the new address.
    EXPECT_EQ(Lines{"External IP changed to 10.20.30.40"}, Rig.Host.LogLines());
    const auto calls = Rig.Host.Calls();
    ASSERT_EQ(Lines{"Mail: IP Changed: 10.20.30.40"}, Rig.Host.Trace(CFakePassHost::CCall::Mail));
    for (const auto& call : calls) {
        if (call.Kind == CFakePassHost::CCall::Mail) {
            // The address before the change follows the described lines.
            EXPECT_EQ("IP address change detected at " + MailStamp(now) + ".\nNew IP: 10.20.30.40.\n"
                      "Previous IP: 10.0.0.1.\n",
                      call.Body);
        }
    }
    // One notice carries the event name together with the new and old addresses.
    const std::vector<CNoticeFacts> facts = Rig.Host.NoticeFacts();
    ASSERT_EQ(1u, facts.size());
    EXPECT_EQ("ip_change", facts[0].Event);
    EXPECT_EQ("10.20.30.40", facts[0].Ip);
    EXPECT_EQ("10.0.0.1", facts[0].OldIp);
}

// The first address the program learns has no address before it: no such line, no old_ip.
TEST_F(ExternalDetection, AFirstAddressNamesNoPreviousOne) {
    // A LastIP of 0 means no address was known before.
    Rig.Record().LastIP = 0;
    Rig.Context.Servers.MakerWebServer = Unreachable();
    Second.Answer("/ulmeta/youripd.asp", std::string(kOkReply) + "<html><!--IPADDR=10.20.30.40--></html>");
    Rig.Store().NotifyIP = 1;
    EXPECT_EQ(kDetectChanged, DetectIp(Rig.Context));
    const int64_t now = Rig.Clock.Now();
    int mails = 0;
    for (const auto& call : Rig.Host.Calls()) {
        if (call.Kind != CFakePassHost::CCall::Mail) continue;
        ++mails;
        // The body ends after the New IP line.
        EXPECT_EQ("IP address change detected at " + MailStamp(now) + ".\nNew IP: 10.20.30.40.\n", call.Body);
    }
    EXPECT_EQ(1, mails);
    const std::vector<CNoticeFacts> facts = Rig.Host.NoticeFacts();
    ASSERT_EQ(1u, facts.size());
    EXPECT_EQ("", facts[0].OldIp);
}

// The failure line joins a reason text with the second page's fetch error in parentheses. A
// general line with a trailing blank follows it.
TEST_F(ExternalDetection, NoMarkerOnAnyPageLogsBothReasonsAndFails) {
    // The first two pages cannot be read; the third answers without the marker.
    Rig.Context.Servers.MakerWebServer = Unreachable();
    const std::string second = Unreachable();
    Rig.Context.Servers.MakerSecondServer = second;
    Third.Answer("/ulmeta/youripd.asp", std::string(kOkReply) + "no marker here");
    Rig.Store().NotifyError = 1;
    // Learned before DetectIp runs, so the expected line quotes the same text.
    const std::string secondError = FetchError(Rig, second + "/ulmeta/youripd.asp?Ver=1.2.2.1&PID=77");
    ASSERT_FALSE(secondError.empty());

    EXPECT_EQ(kDetectFailed, DetectIp(Rig.Context));

    EXPECT_EQ((Lines{"External IP detection failed: No error (" + secondError + ")", "Unable to detect external IP. "}),
              Rig.Host.LogLines());
    const int64_t now = Rig.Clock.Now();
    EXPECT_EQ(StatusPrefix(now) + "Unable to detect external IP.", Rig.Record().DetectionStatus);
    // A failed detection keeps both LastIP and LastChangeTime.
    EXPECT_EQ(ParseDottedQuad("10.0.0.1"), Rig.Record().LastIP);
    EXPECT_EQ(1000, Rig.Record().LastChangeTime);
    for (const auto& call : Rig.Host.Calls()) {
        if (call.Kind == CFakePassHost::CCall::Mail) {
            EXPECT_EQ("Unable to detect external IP.", call.Text);
            EXPECT_EQ("Unable to detect external IP at " + MailStamp(now) + ".\n", call.Body);
        }
    }
    EXPECT_EQ(1u, Rig.Host.Trace(CFakePassHost::CCall::Mail).size());
}

TEST_F(ExternalDetection, ThirdPageUnreadableLogsItsOwnFailure) {
    Rig.Context.Servers.MakerWebServer = Unreachable();
    Rig.Context.Servers.MakerSecondServer = Unreachable();
    const std::string third = Unreachable();
    Rig.Context.Servers.ThirdAddressServer = third;
    const std::string thirdError = FetchError(Rig, third + "/ulmeta/youripd.asp?Ver=1.2.2.1&PID=77");

    EXPECT_EQ(kDetectFailed, DetectIp(Rig.Context));
    // When the third page is unreadable as well, the reason is "Unable to read web page." and the
    // parenthesis holds the third page's error.
    EXPECT_EQ("External IP detection failed: Unable to read web page. (" + thirdError + ")", Rig.Host.LogLines().at(0));
    EXPECT_TRUE(Rig.Host.Trace(CFakePassHost::CCall::Mail).empty());  // NotifyError is clear
}

// An unchanged address still gets the OK status but keeps the change time; an empty Trace() means
// no host call was made at all.
TEST_F(ExternalDetection, UnchangedAddressKeepsTheChangeTimeAndSendsNoMail) {
    First.Answer("/ip/yourip.asp", std::string(kOkReply) + "<!--IPADDR=10.0.0.1-->");
    Rig.Store().NotifyIP = 1;
    EXPECT_EQ(kDetectUnchanged, DetectIp(Rig.Context));
    EXPECT_EQ(1000, Rig.Record().LastChangeTime);
    EXPECT_EQ(StatusPrefix(Rig.Clock.Now()) + "OK.", Rig.Record().DetectionStatus);
    EXPECT_TRUE(Rig.Host.Trace().empty()) << ::testing::PrintToString(Rig.Host.Trace());
}

TEST_F(ExternalDetection, CancelJudgesThePageInHandWithoutTheFailureLine) {
    // A cancel that arrives while the first page is fetched: that reply, without a marker, is judged.
    Rig.State.CancelRequested = true;
    First.Answer("/ip/yourip.asp", std::string(kOkReply) + "busy");
    EXPECT_EQ(kDetectFailed, DetectIp(Rig.Context));
    // Only the first page is fetched; the cancel stops the fall-through to the second.
    EXPECT_EQ(1u, First.RequestCount());
    EXPECT_EQ(0u, Second.RequestCount());
    // The "External IP detection failed" line is left out; only the general line is logged.
    EXPECT_EQ(Lines{"Unable to detect external IP. "}, Rig.Host.LogLines());
}

struct ProgramIdCase {
    const char* Name;
    std::string IdReply;
    int32_t ExpectedId;
};

// With ProgramID 0, getid.asp is asked first with New=Yes. The id read from the marker (matched in
// any case, per the ULMETAID row) is sent as PID, and is 0 when the marker is absent or too large.
TEST_F(ExternalDetection, ProgramIdIsFetchedOnceAndSentWithTheAddressPage) {
    const ProgramIdCase cases[] = {
        {"id in the marker", std::string(kOkReply) + "<!--ulmetaid=4242-->", 4242},
        {"no marker: asked again next pass", std::string(kOkReply) + "nothing", 0},
        {"an id beyond 32 bits is none", std::string(kOkReply) + "<!--ULMETAID=99999999999-->", 0},
    };
    for (const ProgramIdCase& c : cases) {
        CPassRig rig;
        CFakeProvider maker;
        rig.Record().ProgramID = 0;
        rig.Context.Servers.MakerWebServer = maker.Url("");
        maker.Answer("/ulmeta/getid.asp", c.IdReply);
        maker.Answer("/ip/yourip.asp", std::string(kOkReply) + "<!--IPADDR=10.0.0.2-->");

        EXPECT_EQ(kDetectChanged, DetectIp(rig.Context)) << c.Name;
        EXPECT_EQ(c.ExpectedId, rig.Record().ProgramID) << c.Name;
        const auto requests = maker.Requests();
        ASSERT_EQ(2u, requests.size()) << c.Name;
        EXPECT_EQ("GET /ulmeta/getid.asp?New=Yes&Ver=1.2.2.1 HTTP/1.0", CFakeProvider::RequestLine(requests[0]))
            << c.Name;
        EXPECT_EQ("GET /ip/yourip.asp?Ver=1.2.2.1&PID=" + std::to_string(c.ExpectedId) + " HTTP/1.0",
                  CFakeProvider::RequestLine(requests[1]))
            << c.Name;
    }
}

// The rig starts with ProgramID 77, so FetchProgramId makes no request.
TEST(ProgramId, IsNotAskedForWhenKnown) {
    CPassRig rig;
    CFakeProvider maker;
    rig.Context.Servers.MakerWebServer = maker.Url("");
    FetchProgramId(rig.Context);
    EXPECT_EQ(0u, maker.RequestCount());
    EXPECT_EQ(77, rig.Record().ProgramID);
}

// Position is a zero-based index into the addresses found on the page; Found is how many were
// found.
struct CustomCase {
    const char* Name;
    std::string Body;
    int32_t Position;
    uint32_t Expected;
    const char* LogLine;  // the "Custom IP detection failed: " line, or nullptr
    size_t Found;
};

// A position past either end fails with the position message, and FoundAddresses still lists every
// address found. "1.2.3" is not an address, so that page finds none. DetectCustomIp returns 0 on
// each failure.
TEST(CustomDetection, PositionsAndPages) {
    const CustomCase cases[] = {
        {"first of two", "a 10.1.1.1 b 10.2.2.2 c", 0, 0x0A010101, nullptr, 2},
        {"second of two", "a 10.1.1.1 b 10.2.2.2 c", 1, 0x0A020202, nullptr, 2},
        {"position 2 of two", "a 10.1.1.1 b 10.2.2.2 c", 2,
         0, "Custom IP detection failed: Invalid IP position. Page format have possibly changed.", 2},
        {"negative position", "a 10.1.1.1 b", -1,
         0, "Custom IP detection failed: Invalid IP position. Page format have possibly changed.", 1},
        {"no address on the page", "nothing 1.2.3 here", 0,
         0, "Custom IP detection failed: Unable to find IP on provided web page.", 0},
    };
    for (const CustomCase& c : cases) {
        CPassRig rig;
        CFakeProvider page;
        page.Answer("/check", std::string(kOkReply) + c.Body);
        rig.Record().DetectionMethod = 4;
        rig.Store().CustomURL = page.Url("/check");
        rig.Store().CustomURLPosition = c.Position;

        EXPECT_EQ(c.Expected, DetectCustomIp(rig.Context)) << c.Name;
        EXPECT_EQ(c.LogLine ? Lines{c.LogLine} : Lines{}, rig.Host.LogLines()) << c.Name;
        EXPECT_EQ(c.Found, rig.State.FoundAddresses.size()) << c.Name;
        const auto request = page.Requests().at(0);
        // Custom pages are fetched with a browser-like User-Agent.
        EXPECT_NE(std::string::npos, CFakeProvider::HeaderLine(request, "User-Agent").find("Mozilla")) << c.Name;
    }
}

TEST(CustomDetection, UnreadablePageFailsTheDetection) {
    CPassRig rig;
    rig.Record().DetectionMethod = 4;
    rig.Record().LastIP = 0x0A000001;
    rig.Store().CustomURL = Unreachable() + "/check";
    const std::string error = FetchError(rig, rig.Store().CustomURL);

    EXPECT_EQ(kDetectFailed, DetectIp(rig.Context));
    // The first line quotes the fetch error followed by a period, then the general custom line
    // with its trailing blank.
    EXPECT_EQ((Lines{"Custom IP detection failed: " + error + ".", "Unable to detect custom IP. "}), rig.Host.LogLines());
    EXPECT_EQ(StatusPrefix(rig.Clock.Now()) + "Unable to detect custom IP.", rig.Record().DetectionStatus);
    EXPECT_EQ(0x0A000001u, rig.Record().LastIP);
}

TEST(CustomDetection, NewAddressIsLoggedAsCustom) {
    CPassRig rig;
    CFakeProvider page;
    page.Answer("/", std::string(kOkReply) + "Your IP: 172.16.5.4<br>");
    rig.Record().DetectionMethod = 4;
    rig.Store().CustomURL = page.Url("/");
    EXPECT_EQ(kDetectChanged, DetectIp(rig.Context));
    EXPECT_EQ(Lines{"Custom IP changed to 172.16.5.4"}, rig.Host.LogLines());
    EXPECT_EQ(Lines{"172.16.5.4"}, rig.State.FoundAddresses);
}

struct LocalCase {
    const char* Name;
    bool FirstListens;     // probe 1 is a listening server, otherwise a closed port
    bool SecondListens;
    bool UseProxy;         // the proxy (a closed port) takes the first probe's place
    bool Cancelled;
    uint32_t Expected;
};

TEST(LocalDetection, Probes) {
    const LocalCase cases[] = {
        {"first probe connects", true, false, false, false, 0x7F000001},
        {"second probe after a refused first", false, true, false, false, 0x7F000001},
        {"the proxy replaces only the first probe", true, true, true, false, 0x7F000001},
        {"the proxy replaces the one probe that listens", true, false, true, false, 0},
        {"no probe connects", false, false, false, false, 0},
        {"a cancel makes every probe not count", true, true, false, true, 0},
    };
    for (const LocalCase& c : cases) {
        CPassRig rig;
        CFakeProvider listening;
        // One closed port serves as the non-listening probes, the third probe and the proxy.
        const uint16_t closed = UnusedLoopbackPort();
        rig.Context.Servers.LocalProbes = {{"127.0.0.1", c.FirstListens ? listening.Port() : closed},
                                           {"127.0.0.1", c.SecondListens ? listening.Port() : closed},
                                           {"127.0.0.1", closed}};
        rig.Record().UseProxy = c.UseProxy ? 1 : 0;
        rig.Record().ProxyServer = "127.0.0.1";
        rig.Record().ProxyPort = closed;
        rig.State.CancelRequested = c.Cancelled;
        EXPECT_EQ(c.Expected, DetectLocalIp(rig.Context)) << c.Name;
    }
}

// The probe's host name is resolved through the rig's routed sockets, and Connections records it
// as configured, name and port.
TEST(LocalDetection, ProbeHostNamesAreResolved) {
    CPassRig rig;
    CFakeProvider listening;
    rig.Sockets.Route("www.kestrel.net", listening.Port());
    rig.Context.Servers.LocalProbes = {{"www.kestrel.net", 80}};
    rig.Record().DetectionMethod = 1;
    EXPECT_EQ(kDetectChanged, DetectIp(rig.Context));
    EXPECT_EQ(Lines{"Local IP changed to 127.0.0.1"}, rig.Host.LogLines());
    EXPECT_EQ(Lines{"www.kestrel.net:80"}, rig.Sockets.Connections());
}

// The local failure texts end at the period, unlike the external and custom general lines, which
// end in a blank.
TEST(LocalDetection, FailureTextsHaveNoTrailingBlank) {
    CPassRig rig;
    rig.Context.Servers.LocalProbes = {{"127.0.0.1", UnusedLoopbackPort()}};
    rig.Record().DetectionMethod = 1;
    rig.Store().NotifyError = 1;
    EXPECT_EQ(kDetectFailed, DetectIp(rig.Context));
    EXPECT_EQ(Lines{"Unable to detect local IP."}, rig.Host.LogLines());
    EXPECT_EQ(Lines{"Mail: Unable to detect local IP."}, rig.Host.Trace(CFakePassHost::CCall::Mail));
    EXPECT_EQ(StatusPrefix(rig.Clock.Now()) + "Unable to detect local IP.", rig.Record().DetectionStatus);
}

struct ProvidedCase {
    const char* Name;
    int32_t Method;
    uint32_t Provided;
    uint32_t LastIp;
    int Expected;
    Lines Log;
    const char* Status;         // after the time prefix
    // -1 stands for the clock's time at the check, for the case where a change is stamped.
    int32_t ExpectedChangeTime; // -1: the clock's time
};

// Method 3 passes the "OK." gate and stamps a change but never mails one; a missing typed address
// and an unknown method fail without touching LastIP.
TEST(ProvidedAddress, AndUnknownMethods) {
    const ProvidedCase cases[] = {
        {"same as before", 3, 0x01020304, 0x01020304, kDetectUnchanged, {"Using provided IP 1.2.3.4"}, "OK.", 500},
        {"a new typed address", 3, 0x01020305, 0x01020304, kDetectChanged, {"Using provided IP 1.2.3.5"}, "OK.", -1},
        {"nothing typed", 3, 0, 0x01020304, kDetectFailed,
         {"Unable to use provided IP: no address was entered."}, "Unable to use provided IP.", 500},
        {"unknown method", 9, 0x01020305, 0x01020304, kDetectFailed, {"Unknown IP detection method."},
         "Unknown IP detection method.", 500},
        {"method 0", 0, 0x01020305, 0x01020304, kDetectFailed, {"Unknown IP detection method."},
         "Unknown IP detection method.", 500},
    };
    for (const ProvidedCase& c : cases) {
        CPassRig rig;
        // Sets the typed address and the previous LastIP for the case.
        rig.UseProvidedIp(c.Provided, c.LastIp);
        rig.Record().DetectionMethod = c.Method;
        rig.Record().LastChangeTime = 500;
        rig.Record().DetectionStatus = "12:00 AM: OK.";  // a gate left open by an earlier pass
        rig.Store().NotifyIP = 1;

        EXPECT_EQ(c.Expected, DetectIp(rig.Context)) << c.Name;
        EXPECT_EQ(c.Log, rig.Host.LogLines()) << c.Name;
        EXPECT_EQ(StatusPrefix(rig.Clock.Now()) + c.Status, rig.Record().DetectionStatus) << c.Name;
        EXPECT_EQ(c.ExpectedChangeTime < 0 ? static_cast<int32_t>(rig.Clock.Now()) : c.ExpectedChangeTime,
                  rig.Record().LastChangeTime)
            << c.Name;
        // LastIP becomes the typed address unless detection failed, in which case it keeps the
        // previous one.
        EXPECT_EQ(c.Expected == kDetectFailed ? c.LastIp : c.Provided, rig.Record().LastIP) << c.Name;
        // No case mails, though NotifyIP is set: method 3 never sends a change mail.
        EXPECT_TRUE(rig.Host.Trace(CFakePassHost::CCall::Mail).empty()) << c.Name;
    }
}

}  // namespace
