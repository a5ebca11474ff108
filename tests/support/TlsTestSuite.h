// tests/support/TlsTestSuite.h — CTlsTestSuite: the fixture base of the suites that talk to
// CTlsTestServer. One server serves the whole suite; every case is skipped, with the reason, when
// it cannot start (outside tools/with-test-ca.sh). Each case counts the connections the server had
// seen before it, so that it reads only its own. Suite is the derived fixture (its own server).
// Test thread.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "support/TlsTestServer.h"

template <typename Suite>
class CTlsTestSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Server = new CTlsTestServer;
        if (!Server->Start()) SkipReason = Server->Reason;
    }
    static void TearDownTestSuite() {
        delete Server;
        Server = nullptr;
    }
    // A derived SetUp calls this first and returns when IsSkipped().
    void SetUp() override {
        if (!SkipReason.empty()) GTEST_SKIP() << SkipReason;
        Seen = Server->Connections().size();
    }
    // The connections made since the last call, waiting (bounded) until there are at least
    // `expected` of them and the server has finished with them.
    std::vector<CTlsConnectionRecord> NewConnections(size_t expected) {
        std::vector<CTlsConnectionRecord> all = Server->Connections(Seen + expected);
        std::vector<CTlsConnectionRecord> fresh(all.begin() + static_cast<std::ptrdiff_t>(std::min(Seen, all.size())),
                                                all.end());
        Seen = all.size();
        return fresh;
    }

    static inline CTlsTestServer* Server = nullptr;
    static inline std::string SkipReason;
    size_t Seen = 0;
};
