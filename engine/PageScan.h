// engine/PageScan.h — ScanPageAddresses: every dotted quad of a page. Used by custom detection on
// the worker thread and by the options page test on the UI thread.
#pragma once
#include <string>
#include <vector>

#include "engine/EngineState.h"

// Every dotted quad of the page, in page order, that ParseDottedQuad accepts (duplicates kept).
// Pure; any thread.
std::vector<std::string> ScanPageAddresses(const std::string& page);
// The same, stored in state.FoundAddresses (replaced under the lock); returns how many it kept.
int ScanPageAddresses(CEngineState& state, const std::string& page);
