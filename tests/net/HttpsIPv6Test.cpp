// tests/net/HttpsIPv6Test.cpp — https:// to an IPv6 literal against a real TLS server on ::1
// (tests/support/tls_server.py, its test root trusted only inside tools/with-test-ca.sh): the
// literal is verified as an address against the certificate's IP entries, never as a name.
// Runs natively (OpenSSL) and under Wine (Schannel). Test thread plus the server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/HttpClient.h"
#include "support/ExpectedRequest.h"
#include "support/TlsTestSuite.h"

namespace {

constexpr uint32_t kPatientTimeoutMs = 10000;
const char kReply[] = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\ngood 10.0.0.1";

class HttpsIPv6 : public CTlsTestSuite<HttpsIPv6> {
protected:
    void SetUp() override {
        CTlsTestSuite::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(Server->SetReply(kReply));
    }
};

struct CAddressCase {
    const char* Mode;     // address6: the certificate lists ::1; addresscn6: only 127.0.0.1
    const char* Host;     // as written between the brackets
    const char* Message;  // "" when the fetch succeeds
};

TEST_F(HttpsIPv6, LiteralIsVerifiedAgainstTheCertificatesAddresses) {
    const CAddressCase cases[] = {
        {"address6", "::1", ""},
        // Another spelling of the same address is the same address.
        {"address6", "0:0:0:0:0:0:0:1", ""},
        // An address entry for 127.0.0.1 does not cover ::1, nor does the common name secure.test.
        {"addresscn6", "::1", "Server certificate does not match the host name."},
    };
    for (const CAddressCase& c : cases) {
        const std::string what = std::string(c.Mode) + " for " + c.Host;
        const std::string authority = "[" + std::string(c.Host) + "]:" + std::to_string(Server->Port(c.Mode));
        CHttpTextClient client;
        client.ReceiveTimeout = client.SendTimeout = kPatientTimeoutMs;
        client.Get("https://" + authority + "/nic/update?myip=2001:db8::1", "", "");
        const bool fetched = c.Message[0] == '\0';
        EXPECT_EQ(fetched ? 1 : -1, client.Status) << what << ": " << client.ErrorText;
        EXPECT_EQ(c.Message, fetched ? std::string() : client.ErrorMessage) << what;
        if (fetched) {
            EXPECT_EQ(kReply, client.ReplyText) << what;
        }
        const std::vector<CTlsConnectionRecord> seen = NewConnections(1);
        ASSERT_EQ(1u, seen.size()) << what;
        EXPECT_EQ(c.Mode, seen[0].Mode) << what;
        // Nothing of a refused request reaches the server.
        EXPECT_EQ(fetched ? ExpectedGetRequest("/nic/update?myip=2001:db8::1", authority) : std::string(), seen[0].App)
            << what;
    }
}

}  // namespace
