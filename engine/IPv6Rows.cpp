// engine/IPv6Rows.cpp — the rows' IPv6 requests, as each service documents them.
#include "engine/IPv6Rows.h"

#include "platform/PlainText.h"

const char* const kIPv6Placeholder = "%IP6%";

namespace {

struct CIPv6Row {
    int Id;
    EIPv6Form Form;
    const char* UrlTemplate;  // nullptr: the row's own template (with %IP6% where it takes one)
};

// Where a service documents one request for both families, an IPv6-enabled account's every update
// names both: a request that names one family may clear the other's record (deSEC deletes the
// AAAA record without an IPv6 value; a report on DynDNS says the same of its "myip"), and a new
// address of either family then costs one request, not two. DynDNS takes both in "myip",
// comma-joined, on its /v3/update path. Hurricane Electric and FreeDNS take either family in their
// one address parameter, for the record of that type, so the AAAA record gets a request of its
// own, as does Cloudflare's exchange, where the AAAA record is a record of its own (row 13: its
// update URL is the API's, the exchange is told the record type). Namecheap documents no IPv6
// parameter.
const CIPv6Row kIPv6Rows[] = {
    {3, EIPv6Form::kWithIPv4,
     "http://%UID%:%PASS%@members.dyndns.org/v3/update?hostname=%HOST%%HOSTEND%&myip=%IP%,%IP6%&wildcard=NOCHG"},
    {13, EIPv6Form::kOwnRequest, nullptr},
    {12, EIPv6Form::kWithIPv4, "https://www.duckdns.org/update?domains=%HOST%&token=%PASS%&ip=%IP%&ipv6=%IP6%"},
    {14, EIPv6Form::kWithIPv4, "https://%UID%:%PASS%@update.dedyn.io/?hostname=%HOST%&myipv4=%IP%&myipv6=%IP6%"},
    {15, EIPv6Form::kWithIPv4, "https://dynv6.com/api/update?zone=%HOST%&token=%PASS%&ipv4=%IP%&ipv6=%IP6%"},
    {16, EIPv6Form::kWithIPv4, "https://%UID%:%PASS%@api.dynu.com/nic/update?hostname=%HOST%&myip=%IP%&myipv6=%IP6%"},
    {17, EIPv6Form::kOwnRequest, "https://%UID%:%PASS%@dyn.dns.he.net/nic/update?hostname=%HOST%&myip=%IP6%"},
    {18, EIPv6Form::kOwnRequest, "https://freedns.afraid.org/dynamic/update.php?%NEPASS%&address=%IP6%"},
    {20, EIPv6Form::kWithIPv4, nullptr},
};

const CIPv6Row* FindRow(int serviceId) {
    for (const CIPv6Row& row : kIPv6Rows)
        if (row.Id == serviceId) return &row;
    return nullptr;
}

}  // namespace

EIPv6Form IPv6FormOf(int serviceId) {
    const CIPv6Row* row = FindRow(serviceId);
    return row ? row->Form : EIPv6Form::kNone;
}

int32_t RowSupportsIPv6(int serviceId) {
    return IPv6FormOf(serviceId) == EIPv6Form::kNone ? 0 : 1;
}

CServiceDef ServiceWithIPv6(const CServiceDef& service, const std::string& address) {
    CServiceDef result = service;
    const CIPv6Row* row = FindRow(service.Id);
    if (row != nullptr && row->UrlTemplate != nullptr && !address.empty()) result.UrlTemplate = row->UrlTemplate;
    // Replaced before the typed values go in: none of them can bring the placeholder along.
    result.UrlTemplate = plat::ReplaceAll(std::move(result.UrlTemplate), kIPv6Placeholder,
                                          row != nullptr ? address : std::string());
    return result;
}

bool TemplateTakesIPv6(const std::string& urlTemplate) {
    return urlTemplate.find(kIPv6Placeholder) != std::string::npos;
}

CAccountRequests PlanRequests(int serviceId, int32_t ipv6Flag, bool sendIPv4, const std::string& ipv6Address,
                              bool ipv6Due) {
    CAccountRequests plan;
    const EIPv6Form form = ipv6Flag != 0 && !ipv6Address.empty() ? IPv6FormOf(serviceId) : EIPv6Form::kNone;
    plan.IPv4 = sendIPv4 || (form == EIPv6Form::kWithIPv4 && ipv6Due);
    plan.CarriesIPv6 = plan.IPv4 && form == EIPv6Form::kWithIPv4;
    plan.IPv6Alone = form == EIPv6Form::kOwnRequest && ipv6Due;
    return plan;
}
