// engine/AccountUpdate.h — UpdateAccount: one account's update inside a check pass. Worker thread.
#pragma once
#include <cstdint>
#include <string>

#include "engine/PassContext.h"

// The time stamp that begins an account's status text (strftime, local time).
extern const char* const kAccountStampPattern;

// What the pass gathers over its accounts.
struct CPassTotals {
    int UpCount = 0;           // accounts confirmed in this pass (the pass adds the unvisited ones)
    std::string ErrorDigest;   // one line per failed account, each ending in "\n"
    int64_t LastStamp = 0;     // the time read by the last UpdateAccount (seconds since 1970)
    int64_t TroubleWait = 0;   // the wait the last provider in trouble asked for (seconds)
};

// Sends the account at position row to its provider (the address is OfflineIP when the state is
// offline, LastIP otherwise), judges the reply by the provider's markers, writes the outcome into
// the account under the state's lock, logs failures and posts the row's text and icon through
// context.Host. A reply refused for good holds the account (CAccount::Held); one in trouble is
// reported as kProviderTrouble for the pass to hold back the provider. A row that no longer exists
// when the outcome is written is left alone (its outcome is still returned; kNone when the row
// was gone before the request).
EUpdateOutcome UpdateAccount(CPassContext& context, int row, CPassTotals& totals);
