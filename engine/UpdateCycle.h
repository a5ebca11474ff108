// engine/UpdateCycle.h — one check pass: the body of the worker thread and the pass over the
// accounts. Worker thread; the UI thread only reads the shared state under its lock meanwhile.
//
// What a pass tells the window, in order, all through IPassHost (engine/PassHost.h), which only
// posts: its begin; a refresh of the address fields after detection (and of the whole list before
// a full pass); for each account it goes over, the start of its request (UpdateAccount) and one
// CAccountOutcome (engine/PassOutcome.h): what happened, with the address sent and the time, or
// why the account was left out, or that the pass was cancelled before it; then one CPassSummary;
// then its end. The pass writes the outcome into the account itself (StatusCode, the hold, the
// status text from AccountStatusText) and logs with AccountLogLine; the window draws the row and
// the tray from the same values (app/MainPresenter.h has the rest of the road).
#pragma once
#include <cstdint>

#include "engine/AccountUpdate.h"
#include "engine/PassContext.h"

// Automatic checks run every CheckInterval minutes, kept within these bounds whatever the file
// says, so a damaged value can neither run passes back to back nor stop them altogether; the
// options page takes only values within them.
constexpr int32_t kMinCheckInterval = 5;
constexpr int32_t kMaxCheckInterval = 999999;
// A number of minutes (stored, or as typed) brought into kMinCheckInterval..kMaxCheckInterval.
// Pure; any thread.
int32_t ClampCheckInterval(int64_t minutes);

// A full pass has been forced once this many whole days have gone by since "LastUpdate".
constexpr int64_t kForcedUpdateDays = 25;

// The worker's whole run: begin message, cancel cleared, detection (or the offline push), the
// choice between a full and a partial pass, the pass, the URL Guard, end message. Returns 0.
// Never throws; the end message is posted whatever happens.
int RunCheckPass(CPassContext& context);

// Which accounts a pass sends.
enum class EPassScope {
    kUnconfirmed,    // an ordinary check: the active accounts not confirmed
    kEveryAccount,   // an address change, the 25-day rule, an offline push: every active account
    kUserRequested,  // "Update Now": every active account, held ones and providers in trouble too
};

// One pass over the account list. Passes other than kUserRequested leave out held accounts and
// the rows of providers in trouble (CEngineState::BackOffs), logging that once. Mails the
// collected errors ("NotifyError"), sets the tray (unless QuickMode) and logs the summary line.
// With an IPv6 address (ipv6), the accounts that keep their AAAA record send it as UpdateAccount
// says, and an ordinary check sends an up-to-date one whose AAAA record is due.
void UpdatePass(CPassContext& context, EPassScope scope, const CIPv6Pass& ipv6 = CIPv6Pass());
