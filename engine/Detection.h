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
constexpr int kDetectChanged = 1;
constexpr int kDetectUnchanged = 0;
constexpr int kDetectFailed = -1;

// Detection methods (SettingsRecord::DetectionMethod).
constexpr int32_t kMethodLocal = 1;
constexpr int32_t kMethodExternal = 2;
constexpr int32_t kMethodProvided = 3;
constexpr int32_t kMethodCustom = 4;

// Finds the address by the chosen method and compares it with LastIP. Writes LastIP,
// LastChangeTime, DetectionStatus and ProgramID under the state's lock, logs and mails through
// the host. 1 changed, 0 unchanged, -1 failed (LastIP and LastChangeTime then stay as they were).
int DetectIp(CPassContext& context);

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
