// engine/IPv6Detection.h — finding the IPv6 address the AAAA records should carry ("DetectIPv6"
// 1: the machine's own stable global address; 2: the first IPv6 address of the page "IPv6URL",
// fetched over IPv6) and comparing it with "LastIPv6". Worker thread.
#pragma once
#include <string>

#include "engine/Detection.h"
#include "engine/PassContext.h"

// "DetectIPv6" values.
enum EIPv6Detection : int32_t {
    kIPv6Off = 0,
    kIPv6Local = 1,
    kIPv6Page = 2,
};

// Finds the address by the chosen way. Unchanged: nothing but the result. Changed: "LastIPv6" and
// "LastIPv6Change" are written under the state's lock, the change is logged and, with "NotifyIP",
// told by mail and webhook (event "ip6_change"). Failed: "LastIPv6" stays, the failure is logged
// and, with "NotifyError", told. "DetectIPv6" 0 or a value this version does not know: kDetectFailed
// without a word (nothing is to be sent).
EDetectResult DetectIPv6(CPassContext& context);

// The address the last detection found: "LastIPv6" read under the state's lock ("" when none).
std::string CurrentIPv6(const CEngineState& state);
