// tests/support/TlsTestServer.h — CTlsTestServer: runs tests/support/tls_server.py (Python's ssl,
// a real TLS server) on loopback for the length of a test suite, with the certificates that
// tools/with-test-ca.sh made for this run and trusts inside the run's own mount namespace. Both
// builds: under Wine the Windows test starts the script as a host program. The test thread builds
// and queries it.
#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/TestSocket.h"

// One connection as the server saw it.
struct CTlsConnectionRecord {
    std::string Mode;
    std::string Raw;  // every byte that arrived on the socket
    std::string App;  // the decrypted application bytes (the request, when it got through)
    bool Resumed = false;  // the handshake resumed an earlier session
    std::string Note;      // what the behaviour saw ("-" when it has nothing to say; see tls_server.py)
};

class CTlsTestServer {
public:
    // script: the server program, relative to the source tree.
    explicit CTlsTestServer(std::string script = "tests/support/tls_server.py") : Script(std::move(script)) {}
    ~CTlsTestServer();  // closes the control connection, which ends the server
    CTlsTestServer(const CTlsTestServer&) = delete;
    CTlsTestServer& operator=(const CTlsTestServer&) = delete;

    // False with Reason set when the run has no test certificates (not started through
    // tools/with-test-ca.sh) or the server cannot start.
    bool Start();
    std::string Reason;

    // The port of a behaviour: good, unknown, wronghost, expired, notyet, plain, stall, cut,
    // abrupt, http, drip.
    uint16_t Port(const std::string& mode) const;
    // Every connection that has ended so far, waiting (bounded) until there are at least count.
    std::vector<CTlsConnectionRecord> Connections(size_t count = 0);
    // The reply of good, cut, abrupt and http from now on.
    bool SetReply(const std::string& reply);
    // The state of the fake Cloudflare API that good answers for "Host: api.cloudflare.com" (JSON,
    // see tls_server.py), and that state as the requests left it.
    bool SetApi(const std::string& json);
    std::string ApiState();

    // The folder of this run's certificates (a host path), or "" outside tools/with-test-ca.sh.
    static std::string CertificateFolder();

private:
    bool Command(const std::string& line, std::string& answer, const std::string& end);

    std::string Script;
    std::map<std::string, uint16_t> Ports;
    std::atomic<bool> Stop{false};
    std::unique_ptr<CTestConnection> Control;
};
