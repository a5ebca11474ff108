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
using Lines = std::vector<std::string>;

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

// The accounts file keeps no hold: it holds the same bytes with or without one, so every version
// reads it unchanged; reading it decides no hold either.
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
    EXPECT_FALSE(accounts[0].Held) << "the settings store keeps holds, not the file";
    EXPECT_EQ(held.StatusText, accounts[0].StatusText);
}

// An Ulmeta.dat of an earlier version kept a hold only as the refusal's status text. Where the
// store has no holds yet, that text holds the account, once: the save stores the hold as a value,
// and from then on the value alone decides, whatever the text says.
TEST(HoldRestart, AnEarlierVersionsFileIsReadAsHeldOnceThenTheValueRules) {
    CScratchDir dir;
    const std::string folder = dir.Sub("data", true);
    const CDataFolders folders{folder, folder};
    CMemorySettings backend;
    backend.Values["UseHTTPS"] = "0";
    CFakeProvider provider;
    provider.Answer("/nic/update", "HTTP/1.0 200 OK\r\n\r\ngood 10.0.0.9");
    const char refusal[] = "Dec 12, 2026 09:00 PM: Stopped: the provider refused the user name or password "
                           "(badauth). Edit the account to try again.";
    CAccount refused = CPassRig::DynDnsAccount("home", kStatusNotConfirmed);
    refused.StatusText = refusal;
    CAccount failed = CPassRig::DynDnsAccount("work", kStatusNotConfirmed);
    failed.StatusText = "Dec 12, 2026 09:00 PM: Failure. Unable to confirm update.";
    SettingsRecord record;
    record.FirstRun = 0;
    ASSERT_TRUE(WriteBytes(folder + "Ulmeta.dat", EncodeAccountsFile(record, {refused, failed})));
    const int64_t start = 1700000000;

    {
        CRun run(backend, folders, start, provider.Port());
        {
            std::lock_guard<std::mutex> lock(run.State.Mutex);
            ASSERT_EQ(2u, run.State.Accounts.size());
            EXPECT_TRUE(run.State.Accounts[0].IsHeld());
            EXPECT_FALSE(run.State.Accounts[1].Held);
        }
        run.UseProvidedIp(0x0A000009, 0x0A000009);
        run.Host.SetLastUpdate(start);
        RunCheckPass(run.Context);
        Lines updates;
        for (const std::string& request : provider.Requests()) {
            const std::string line = CFakeProvider::RequestLine(request);
            if (CFakeProvider::TargetPath(line) == "/nic/update") updates.push_back(line);
        }
        ASSERT_EQ(1u, updates.size()) << "only the account that was not held is sent";
        EXPECT_NE(std::string::npos, updates[0].find("hostname=work.")) << updates[0];
        run.Services.SaveSettings();
    }
    EXPECT_EQ(HoldKey(refused), backend.Values["AccountHolds"]);

    // The store now says the hold ended (as a later version's store would): the same refusal
    // text in the file holds nothing any more.
    backend.Values["AccountHolds"] = "";
    {
        CRun run(backend, folders, start + 10 * kMinute, provider.Port());
        std::lock_guard<std::mutex> lock(run.State.Mutex);
        ASSERT_EQ(2u, run.State.Accounts.size());
        EXPECT_EQ(refusal, run.State.Accounts[0].StatusText);
        EXPECT_FALSE(run.State.Accounts[0].Held);
    }
}

TEST(HoldRestart, HoldValueNamesEachHeldAccountOnceAndOnlyWhileThereIsOne) {
    CAccount a = CPassRig::DynDnsAccount("a", kStatusNotConfirmed);
    CAccount b = CPassRig::DynDnsAccount("b", kStatusNotConfirmed);
    CAccount otherRow = a;
    otherRow.ServiceId = 11;
    EXPECT_NE(HoldKey(a), HoldKey(b));
    EXPECT_NE(HoldKey(a), HoldKey(otherRow));
    EXPECT_EQ(8u, HoldKey(a).size());

    CMemorySettings backend;
    CSettingsStore store(backend);
    store.WriteHolds({a, b});
    EXPECT_EQ(0u, backend.Values.count("AccountHolds")) << "no value for an installation that never held one";
    EXPECT_FALSE(store.ReadHolds().has_value());
    a.Held = true;
    otherRow.Held = true;
    store.WriteHolds({a, b, a, otherRow});
    EXPECT_EQ(HoldKey(a) + "," + HoldKey(otherRow), backend.Values["AccountHolds"]);
    a.Held = false;
    otherRow.Held = false;
    store.WriteHolds({a, b, otherRow});
    EXPECT_EQ("", backend.Values["AccountHolds"]);
    ASSERT_TRUE(store.ReadHolds().has_value()) << "an empty value still says holds are kept as values";
    EXPECT_TRUE(store.ReadHolds()->empty());

    // More held accounts than the value has room for: whole keys only, as many as fit.
    std::vector<CAccount> many;
    for (int i = 0; i < 40; ++i) {
        many.push_back(CPassRig::DynDnsAccount("h" + std::to_string(i), kStatusNotConfirmed));
        many.back().Held = true;
    }
    store.WriteHolds(many);
    const std::optional<std::set<std::string>> kept = store.ReadHolds();
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(28u, kept->size());
    for (size_t i = 0; i < 28; ++i) EXPECT_EQ(1u, kept->count(HoldKey(many[i]))) << i;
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
