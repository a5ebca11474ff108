// tests/support/PassRig.h — CPassRig: the pieces a check pass works with, built from fakes: the
// shared state, a recording host, a manual clock and sockets that route every host name to
// loopback servers (CPassParts: the same pieces, unprepared). Built and read by the test thread; the pass may run on a worker meanwhile.
#pragma once
#include <cstdint>
#include <string>

#include "engine/Account.h"
#include "engine/EngineState.h"
#include "engine/PassContext.h"
#include "engine/ServiceTable.h"
#include "support/FakePassHost.h"
#include "support/ManualClock.h"
#include "support/RoutedSockets.h"

// The pieces alone, as built: no service table, no caps, the clock at its default.
struct CPassParts {
    CEngineState State;
    CFakePassHost Host;
    CManualClock Clock;
    CRoutedSockets Sockets;
    CPassContext Context{State, Host, Clock, Sockets};
};

struct CPassRig : CPassParts {
    // A short cap on every network time-out: a test that goes wrong fails within seconds.
    static constexpr uint32_t kTimeoutCapMs = 3000;

    CPassRig() {
        State.ServiceTable = BuildServiceTable();
        Context.TimeoutCapMs = kTimeoutCapMs;
        Context.VersionString = "1.2.2.1";
        // An installation that has its id already asks the maker's server for nothing else.
        State.Settings.Record.ProgramID = 77;
    }

    SettingsRecord& Record() { return State.Settings.Record; }
    StoreValues& Store() { return State.Settings.Store; }

    // Method 3 with the typed address; with lastIp equal to it the address is unchanged.
    void UseProvidedIp(uint32_t provided, uint32_t lastIp) {
        Record().DetectionMethod = 3;
        Record().ProvidedIP = provided;
        Record().LastIP = lastIp;
    }

    // A DynDNS.org account ("good" and "nochg" confirm it).
    static CAccount DynDnsAccount(const std::string& host, int32_t status, int32_t active = 1) {
        CAccount account;
        account.ServiceId = 3;
        account.UserName = "user";
        account.Password = "secret";
        account.HostName = host;
        account.StatusCode = status;
        account.Active = active;
        return account;
    }
};
