// ui/SendResult.h — how a test send (the test mail, the webhook's test call) went: sent, or why
// not; the text is the result box's either way. Decisions read the kind, never the text.
#pragma once
#include "platform/Result.h"

enum class ESendFailure {
    kNone,        // sent (the server took it)
    kIncomplete,  // a typed value is missing or out of range: nothing was tried
    kFailed,      // the server could not be reached, or refused
};
using CSendResult = CResult<ESendFailure>;
