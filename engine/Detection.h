// engine/Detection.h — finding the address the accounts should carry: DetectIp, its four methods
// and the installation id. Worker thread. (The page scanner, also used on the UI thread, is in
// engine/PageScan.h.)
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/PageScan.h"
#include "engine/PassContext.h"

// Results of DetectIp.
enum EDetectResult : int {
    kDetectFailed = -1,
    kDetectUnchanged = 0,
    kDetectChanged = 1,
};

// Detection methods, as SettingsRecord::DetectionMethod stores them.
enum EDetectionMethod : int32_t {
    kMethodLocal = 1,
    kMethodExternal = 2,
    kMethodProvided = 3,
    kMethodCustom = 4,
};

// Finds the address by the chosen method and compares it with LastIP. Writes LastIP,
// LastChangeTime, DetectionStatus and ProgramID under the state's lock, logs and mails through
// the host. On kDetectFailed LastIP and LastChangeTime stay as they were; every other result
// wrote the "OK." status.
EDetectResult DetectIp(CPassContext& context);

// Asks the maker's server for an installation id when ProgramID is 0. A failed fetch or a reply
// without the id leaves ProgramID at 0, so the next pass asks again. Nothing is reported.
void FetchProgramId(CPassContext& context);

// The local address of a TCP connection to the first probe that connects while no cancel is
// requested (the proxy replaces the first probe when UseProxy is set); 0 when none counts.
uint32_t DetectLocalIp(CPassContext& context);

// The address inside "<!--IPADDR=" ... "-->" of the first of the three address pages that
// carries it; 0 (and a log line) when none does, 0 when a cancel stops the search without it.
uint32_t DetectExternalIp(CPassContext& context);

// The address at "CustomURLPosition" among the dotted quads of the "CustomURL" page (the list is
// kept in State.FoundAddresses); 0 and a log line when the page, the address or the position fails.
uint32_t DetectCustomIp(CPassContext& context);
