// engine/CloudflareUpdate.h — one record's update through Cloudflare's REST API (v4): the zone
// found by its name, the record found by its type and full name, and its content changed with
// PATCH, which leaves every other field and every other record alone (the AAAA record of an A
// update above all). Nothing is kept between updates. Any thread (the pass's worker).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/PageFetch.h"
#include "engine/ReplyClass.h"

struct CCloudflareTarget {
    std::string Token;          // the API token: Zone Read and DNS Edit on the zone
    std::string Name;           // the record's full name ("home.example.com")
    std::string Zone;           // the zone the user named; empty: found from Name (ZoneCandidates)
    std::string Address;        // the content to publish: dotted IPv4 for "A", IPv6 text for "AAAA"
    std::string RecordType = "A";
};

// What an exchange brings back: what one fetch of a template row gives (how the fetch went and
// the reply) and what the exchange made of it, for the same reply policy.
struct CApiExchange {
    CFetchResult Fetched;       // Ok when every call made got a reply; else the failed call's
    std::string Reply;          // the last reply as received: status line, headers and JSON
    CReplyVerdict Verdict;      // confirmed (updated, or the record held the address already),
                                // refused, provider trouble, or another failure
};

// Runs the exchange against the API at baseUrl ("https://api.cloudflare.com/client/v4"):
//   GET  /zones?name=Z                         for each zone candidate until one is found
//   GET  /zones/{zone}/dns_records?type=T&name=N
//   PATCH /zones/{zone}/dns_records/{record}   {"content":"<address>"}, only when it differs
// A call that fails ends it (Fetched says why). A reply that refuses (HTTP 401 or 403, error
// 9109 or 10000), asks to wait (429, 5xx, with its Retry-After) or fails otherwise ends it with
// that verdict; a zone or a record that does not exist refuses (nothing is created). A reply that
// is no JSON envelope, cut short or not, is another failure; it never throws.
CApiExchange UpdateCloudflareRecord(const CFetchSettings& settings, const std::string& baseUrl,
                                    const CCloudflareTarget& target, uint32_t timeoutMs);

// The zones a name may belong to, most specific first, each tried in turn: "home.example.com"
// gives "home.example.com" and "example.com" (a single label is no zone). A zone the user named
// is the only candidate.
std::vector<std::string> ZoneCandidates(const std::string& name, const std::string& zone);

// Whether zone can hold a record of name: name is the zone itself or a name under it (letter case
// aside). An empty zone holds every name (it is looked for).
bool ZoneHoldsName(const std::string& zone, const std::string& name);
