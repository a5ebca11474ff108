// tests/app/HoldRestartTest.cpp — holds and back-offs across a restart: the program's stores in a
// scratch folder and an in-memory settings store, check passes against a fake provider on
// loopback, a shutdown's save and the next start's load. The accounts file keeps its format.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/AccountsFile.h"
#include "app/AppServices.h"
#include "app/SettingsStore.h"
#include "engine/ReplyClass.h"
#include "engine/UpdateCycle.h"
#include "support/FakeProvider.h"
#include "support/MemorySettings.h"
#include "support/PassRig.h"
#include "support/ScratchDir.h"

namespace {

constexpr int64_t kMinute = 60;

// One run of the program: its state, stores and a pass context over them.
struct CRun : CPassRig {
    CSettingsStore Store;
    CEventLog Log{"", Clock};
    CAppServices Services;
    CRun(CMemorySettings& backend, const CDataFolders& folders, int64_t now, uint16_t providerPort)
        : Store(backend), Services(State, Store, Log, Clock, [folders] { return folders; }) {
        Clock.Set(now);
        Sockets.RouteOthers(providerPort);
        Services.LoadSettings();
    }
};

TEST(HoldRestart, AHoldAndABackOffSurviveARestart) {
    CScratchDir dir;
    const std::string folder = dir.Sub("data", true);
    const CDataFolders folders{folder, folder};
    CMemorySettings backend;
    // The fake provider speaks plain HTTP; a new installation would send the DynDNS row over TLS.
    backend.Values["UseHTTPS"] = "0";
    CFakeProvider provider;
    provider.Answer("/nic/update", "HTTP/1.0 200 OK\r\n\r\nbadauth");
    provider.Answer("/bin/dyndns.fcgi", "HTTP/1.0 502 Bad Gateway\r\n\r\n");
    const int64_t start = 1700000000;
    auto sent = [&](const std::string& path) {
        size_t count = 0;
        for (const std::string& request : provider.Requests())
            count += CFakeProvider::TargetPath(CFakeProvider::RequestLine(request)) == path;
        return count;
    };

    {
        CRun run(backend, folders, start, provider.Port());
        CAccount kestrel = CPassRig::DynDnsAccount("k", kStatusNotConfirmed);
        kestrel.ServiceId = 1;
        {
            std::lock_guard<std::mutex> lock(run.State.Mutex);
            run.State.Accounts = {CPassRig::DynDnsAccount("home", kStatusNotConfirmed), kestrel};
            run.State.Settings.Record.FirstRun = 0;
        }
        run.UseProvidedIp(0x0A000009, 0x0A000009);
        run.Host.SetLastUpdate(start);
        RunCheckPass(run.Context);
        ASSERT_EQ(1u, sent("/nic/update"));
        ASSERT_EQ(1u, sent("/bin/dyndns.fcgi"));
        run.Services.SaveSettings();  // as the shutdown does
    }
    EXPECT_EQ("1:" + std::to_string(start + 30 * kMinute), backend.Values["ProviderBackOff"]);

    // The next start, 10 minutes later: neither account is sent.
    {
        CRun run(backend, folders, start + 10 * kMinute, provider.Port());
        {
            std::lock_guard<std::mutex> lock(run.State.Mutex);
            ASSERT_EQ(2u, run.State.Accounts.size());
            EXPECT_TRUE(run.State.Accounts[0].IsHeld());
            EXPECT_FALSE(run.State.Accounts[1].Held);
            EXPECT_EQ((std::map<int32_t, int64_t>{{1, start + 30 * kMinute}}), run.State.BackOffs);
        }
        run.Host.SetLastUpdate(start);
        RunCheckPass(run.Context);
        EXPECT_EQ(1u, sent("/nic/update"));
        EXPECT_EQ(1u, sent("/bin/dyndns.fcgi"));
        run.Services.SaveSettings();
    }

    // And 30 minutes after the trouble: the provider in trouble is asked again; the held account
    // still waits for its user.
    provider.Answer("/bin/dyndns.fcgi", "HTTP/1.0 200 OK\r\n\r\nstatus:ok");
    {
        CRun run(backend, folders, start + 30 * kMinute, provider.Port());
        run.Host.SetLastUpdate(start);
        RunCheckPass(run.Context);
        EXPECT_EQ(1u, sent("/nic/update"));
        EXPECT_EQ(2u, sent("/bin/dyndns.fcgi"));
        run.Services.SaveSettings();
    }
    EXPECT_EQ("", backend.Values["ProviderBackOff"]) << "a back-off that ended is not kept";
}

// The hold is the refusal's status text in the record every version reads: the file holds the
// same bytes with or without the in-memory flag.
TEST(HoldRestart, TheAccountsFileKeepsItsFormat) {
    CAccount held = CPassRig::DynDnsAccount("home", kStatusNotConfirmed);
    held.StatusText = "Dec 12, 2026 09:00 PM: Stopped: the provider refused the user name or password (badauth). "
                      "Edit the account to try again.";
    held.Held = true;
    CAccount plain = held;
    plain.Held = false;
    const SettingsRecord record;
    const std::string bytes = EncodeAccountsFile(record, {held});
    EXPECT_EQ(EncodeAccountsFile(record, {plain}), bytes);
    EXPECT_EQ(kAccountsHeaderSize + 416 + kAccountRecordSize, bytes.size());

    SettingsRecord readRecord;
    std::vector<CAccount> accounts;
    ASSERT_TRUE(ReadAccountsBytes(bytes, readRecord, accounts));
    ASSERT_EQ(1u, accounts.size());
    EXPECT_TRUE(accounts[0].IsHeld());
    EXPECT_EQ(held.StatusText, accounts[0].StatusText);

    // Any other status text reads as not held.
    plain.StatusText = "Dec 12, 2026 09:00 PM: Failure. Unable to confirm update.";
    std::vector<CAccount> others;
    ASSERT_TRUE(ReadAccountsBytes(EncodeAccountsFile(record, {plain}), readRecord, others));
    ASSERT_EQ(1u, others.size());
    EXPECT_FALSE(others[0].Held);
}

TEST(HoldRestart, BackOffValueReadsWhatItCanAndWritesOnlyRunningOnes) {
    const struct {
        const char* Stored;
        std::map<int32_t, int64_t> Read;
    } reads[] = {
        {"", {}},
        {"3:1700001800", {{3, 1700001800}}},
        {"3:1700001800,11:4102444800", {{3, 1700001800}, {11, 4102444800}}},
        {"3:1700001800,,x:5,7:,:9,-2:100,4:-1,6:1700000001junk", {{3, 1700001800}, {6, 1700000001}}},
    };
    for (const auto& c : reads) {
        CMemorySettings backend;
        if (*c.Stored) backend.Values["ProviderBackOff"] = c.Stored;
        CSettingsStore store(backend);
        EXPECT_EQ(c.Read, store.ReadBackOffs()) << c.Stored;
    }

    CMemorySettings backend;
    CSettingsStore store(backend);
    store.WriteBackOffs({}, 1000);
    EXPECT_EQ(0u, backend.Values.count("ProviderBackOff")) << "no value for an installation that never needed one";
    store.WriteBackOffs({{3, 999}, {5, 1001}, {11, 5000000000}}, 1000);
    EXPECT_EQ("5:1001,11:5000000000", backend.Values["ProviderBackOff"]);
    store.WriteBackOffs({{5, 1001}}, 1001);
    EXPECT_EQ("", backend.Values["ProviderBackOff"]);
}

TEST(HoldRestart, BackOffValueTooLongForTheStoreKeepsWholeEntriesOnly) {
    // Twenty providers in trouble at once (a proxy that answers 503 to everything) need 270
    // characters; the store keeps 254. A cut entry would read back as another time ("19:50000").
    std::map<int32_t, int64_t> running;
    for (int32_t id = 1; id <= 20; ++id) running[id] = 5000000000LL + id;
    CMemorySettings backend;
    CSettingsStore store(backend);
    store.WriteBackOffs(running, 1000);
    const std::string written = backend.Values["ProviderBackOff"];
    EXPECT_LE(written.size(), plat::kSettingsValueCapacity);
    const std::map<int32_t, int64_t> again = store.ReadBackOffs();
    for (const auto& entry : again) {
        const auto source = running.find(entry.first);
        ASSERT_NE(running.end(), source) << entry.first << " in " << written;
        EXPECT_EQ(source->second, entry.second) << "entry " << entry.first << " was cut: " << written;
    }
    // As many whole entries as fit are kept, the first ids first.
    EXPECT_EQ(18u, again.size()) << written;
    EXPECT_EQ(1u, again.count(1));
    EXPECT_EQ(1u, again.count(18));
    ASSERT_FALSE(written.empty());
    EXPECT_NE(',', written.back()) << "no empty entry at the end";
}

}  // namespace
