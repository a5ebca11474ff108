// engine/ServiceTable.h — the built-in providers, in the order of the "Service:" list and the Help
// menu: the eleven rows every version has, then the rows of the services added since. Built once at start-up and read-only afterwards, so any thread may read it.
#pragma once
#include <vector>

#include "engine/ServiceDef.h"

using CServiceTable = std::vector<CServiceDef>;

// Menu command of the Help item of a provider: kProviderCommandBase + provider id.
constexpr int kProviderCommandBase = 32800;

// Ids 1 to 11: the rows every version of the program knows, and the only ones Ulmeta.dat holds.
constexpr int kClassicRowCount = 11;

CServiceTable BuildServiceTable();
// True when this version has a built-in row with that id.
bool IsBuiltInRow(int id);
// A copy of the row with that id; row 11 (else the last row) when none matches; an empty record
// for an empty table.
CServiceDef FindService(const CServiceTable& table, int id);
// The default "CustomURL": the DynDNS check-IP page.
extern const char* const kDefaultCustomUrl;
// The row an account is updated by: its table row, and for a row with a template of its own
// (OwnTemplate) that row with the account's template, its markers and, as update host, the host
// the template names (none, so nothing is sent, when it is not http:// or https:// or its host is
// a placeholder).
class CAccount;
CServiceDef ServiceForAccount(const CServiceTable& table, const CAccount& account);
// True for a URL that starts "http://" or "https://" (any letter case).
bool IsWebUrl(const std::string& url);
// The markers of a comma-separated list, without blanks around them; empty entries dropped.
std::vector<std::string> SplitMarkers(const std::string& markers);
// The full host name of an account: host name + chosen suffix, a custom entry contributing nothing.
class CAccount;
std::string FullHostName(const CServiceTable& table, const CAccount& account);
