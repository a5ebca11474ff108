// engine/AccountUpdate.h — UpdateAccount: one account's update inside a check pass. Worker thread.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/PassContext.h"
#include "engine/PassOutcome.h"

// What the pass gathers over its accounts.
struct CPassTotals {
    int UpCount = 0;           // accounts confirmed in this pass (the pass adds the unvisited ones)
    std::string ErrorDigest;   // one line per failed account, each ending in "\n"
    std::vector<std::string> FailedHosts;  // the full host names of those accounts, in order
    int64_t LastStamp = 0;     // the time read by the last UpdateAccount (seconds since 1970)
};

// The IPv6 side of a pass: the address the AAAA records follow (empty when IPv6 detection is off
// or found none) and whether it is due for every IPv6-enabled account (it changed, or the pass
// sends every account whatever changed: forced or "Update Now").
struct CIPv6Pass {
    std::string Address;
    bool Due = false;
};

// Sends the account at position row to its provider (the address is OfflineIP when the state is
// offline, LastIP otherwise) and judges the reply by the provider's markers and codes. With an
// IPv6 address, an account that keeps its AAAA record sends it as its row does (PlanRequests:
// sendIPv4 says whether its IPv4 update is due; an account not confirmed has its IPv6 one due as
// well); it then takes the worst outcome of its requests (a refusal before a provider's trouble
// before a failure), and is up to date only when every one was confirmed. An offline pass sends
// the IPv4 request alone. Posts the
// request's start, writes the outcome into the account under the state's lock (its StatusCode,
// its hold, its status text as AccountStatusText gives it), logs a failure and posts the outcome
// through context.Host. A reply refused for good holds the account (CAccount::Held); one in
// trouble comes back as kProviderTrouble for the pass to hold back the provider. A row that no
// longer exists when the outcome is written is left alone (its outcome is still returned and
// posted); nothing when the row was gone before the request.
std::optional<CAccountOutcome> UpdateAccount(CPassContext& context, int row, CPassTotals& totals,
                                             const CIPv6Pass& ipv6 = CIPv6Pass(), bool sendIPv4 = true);
