// engine/IPv6Rows.h — how each provider row keeps an account's AAAA record, and the request that
// carries an IPv6 address. Pure functions over the read-only table; any thread.
#pragma once
#include <string>

#include "engine/ServiceDef.h"

// The placeholder of the account's IPv6 address in a template (a Custom row's own template takes
// it too); an IPv4-only request leaves it empty.
extern const char* const kIPv6Placeholder;  // "%IP6%"

// How a row sends the IPv6 address.
enum class EIPv6Form {
    kNone,        // the row keeps no AAAA record
    kWithIPv4,    // one request names both addresses: an IPv6-enabled account's every update
    kOwnRequest,  // the AAAA record has a request of its own, apart from the IPv4 one
};

// The form of the row with that id (a Custom row: kWithIPv4, its template choosing the place).
EIPv6Form IPv6FormOf(int serviceId);
// The row's SupportsIPv6 value: 1 unless its form is kNone.
int32_t RowSupportsIPv6(int serviceId);

// The row of service as the IPv6 request goes by: its template the one for the IPv6 form (the
// Custom row keeps the account's own), with %IP6% replaced by address (canonical IPv6 text). The
// rest (update host, markers, dialect) is the row's, so the request is judged and guarded as the
// IPv4 one. For a row of form kNone, or an empty address, service is returned unchanged but
// %IP6% emptied.
CServiceDef ServiceWithIPv6(const CServiceDef& service, const std::string& address);

// True for a template that names %IP6% (what a Custom account needs to keep an AAAA record).
bool TemplateTakesIPv6(const std::string& urlTemplate);

// What one account's update sends in a pass.
struct CAccountRequests {
    bool IPv4 = false;       // the row's request with the IPv4 address (kWithIPv4: the IPv6 one too)
    bool CarriesIPv6 = false;  // that request names the IPv6 address as well
    bool IPv6Alone = false;  // the row's own request with the IPv6 address (kOwnRequest)
    bool Any() const { return IPv4 || IPv6Alone; }
};

// The requests of an account of the row serviceId whose IPv6 flag is ipv6Flag. sendIPv4: the pass
// sends it its IPv4 update (an IPv4 change, an account not confirmed, a forced or a user's pass).
// ipv6Address: the IPv6 address found ("" when detection is off or found none). ipv6Due: the
// IPv6 address changed, or the pass sends every account whatever changed (forced, "Update Now"),
// or the account is not confirmed. An account that keeps no AAAA record, or no address known,
// sends its IPv4 update alone, as before; an unchanged IPv6 address adds nothing.
CAccountRequests PlanRequests(int serviceId, int32_t ipv6Flag, bool sendIPv4, const std::string& ipv6Address,
                              bool ipv6Due);
