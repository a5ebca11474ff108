// engine/ServiceTable.cpp — one row per provider; a new provider is a new row, not new code.
#include "engine/ServiceTable.h"

#include "engine/Account.h"
#include "engine/IPv6Rows.h"
#include "engine/UrlEscape.h"
#include "platform/PlainText.h"

const char* const kDefaultCustomUrl = "http://www.dyndns.org/cgi-bin/check_ip.cgi";

namespace {

struct CServiceRow {
    int Id;
    const char* Name;
    const char* HomePage;
    int OwnHostName;
    int ServesHttps;  // the update host serves the template's path over HTTPS as well
    const char* UrlTemplate;
    std::vector<const char*> Markers;   // as written; AddMarker upper-cases them
    std::vector<const char*> Suffixes;  // the first is the provider's own domain or a zone under it
    EReplyDialect Dialect = EReplyDialect::kOwn;
};

// The rows after the eleven: HTTPS only, each with the one host its credentials go to and the
// entries its accounts take.
struct CNewRow {
    CServiceRow Row;
    const char* UpdateHost;
    const char* UserLabel;      // "": no user name, the host name stands in for it
    const char* PasswordLabel;
    int ClientErrorsRefuse;
    int HostInUserDomain;
    int OwnTemplate = 0;
    EUpdateProtocol Protocol = EUpdateProtocol::kUrlTemplate;
    const char* ZoneLabel = "";  // "": the row takes no zone
};

// HTTPS: only rows whose update host is known to answer the same request over TLS are marked
// (3: the members host documents its update over HTTPS; 11: the update host serves HTTPS as
// well). For the others nothing is known, so they stay plain HTTP whatever "UseHTTPS" says.
//
// Only row 3 speaks the common "good"/"nochg" dialect (its /nic/update request and both markers
// are that dialect's); the others answer in texts of their own (a status word, a response code,
// a sentence on a page) whose failures say nothing more than "not confirmed".
// Row 2 writes the provider's domain into the user part, every dot as "%2E", so that the user
// name sent is "user.dynodns.net". Row 6 sends the suffix without its dot as "domain" (%OSTEND%).
const CServiceRow kServiceRows[] = {
    {1, "Kestrel.net", "http://www.kestrel.net", 0, 0,
     "http://%UID%:%PASS%@members.kestrel.net/bin/dyndns.fcgi?ipaddr=%IP%",
     {"STATUS:OK"},
     {".kestrel.net"}},
    {2, "DynoDNS.net", "http://www.dynodns.net", 0, 0,
     "http://%UID%%2Edynodns%2Enet:%PASS%@www.dynodns.net/pr/updatens2.cgi?ip=%IP%",
     {"NOERROR", "NOCHANGE"},
     {".dynodns.net"}},
    {3, "DynDNS.org", "http://www.dyndns.org", 1, 1,
     "http://%UID%:%PASS%@members.dyndns.org/nic/update?hostname=%HOST%%HOSTEND%&myip=%IP%&wildcard=NOCHG",
     {"good", "nochg"},
     {".dyndns.org", ".dyndns.biz", ".dyndns.info", ".dyndns.tv", ".dyndns.ws", ".dnsalias.com",
      ".dnsalias.net", ".dnsalias.org", ".homeip.net", ".homelinux.org"},
     EReplyDialect::kGoodNochg},
    {4, "eyep.net", "http://www.eyep.net", 1, 0,
     "http://update.eyep.net/update.php/%NEUID%/%NEPASS%/%HOST%%HOSTEND%/%IP%/",
     {"RETURN4"},
     {".eyep.net", ".home.eyep.net", ".dyn.eyep.net", ".web.eyep.net", ".mail.eyep.net",
      ".ftp.eyep.net", ".game.eyep.net", ".box.eyep.net", ".lan.eyep.net", ".pc.eyep.net",
      ".cam.eyep.net", ".office.eyep.net", ".site.eyep.net", ".shop.eyep.net", ".club.eyep.net",
      ".blog.eyep.net", ".media.eyep.net", ".music.eyep.net", ".photo.eyep.net", ".server.eyep.net"}},
    {5, "DtDNS.com", "http://www.dtdns.com", 0, 0,
     "http://www.dtdns.com/autodns.cfm?id=%NEUID%&pw=%NEPASS%&ip=%IP%",
     {"now points to"},
     {".dtdns.net", ".dtdns.org"}},
    {6, "Dhs.org", "http://www.dhs.org", 1, 0,
     "http://%UID%:%PASS%@members.dhs.org/nic/hosts?hostscmd=edit&hostscmdstage=2&type=4&updatetype=Online&domain=%OSTEND%&hostname=%HOST%&ip=%IP%",
     {": done", "already been done"},
     {".dhs.org", ".dyn.dhs.org"}},
    {7, "TZO.com", "http://www.tzo.com", 1, 0,
     "http://cgi.tzo.com/webclient/rhsignedon.html?TZOName=%HOST%&Email=%NEUID%&TZOKey=%NEPASS%&CType=3&IPAddress=%IP%&B1=Sign+On+to+TZO+DDNS+Servers",
     {"Congratulations!"},
     {kCustomSuffix}},
    {8, "Hufftown.com", "http://www.hufftown.com", 1, 0,
     "http://%UID%:%PASS%@dyn.hufftown.com/cgi-bin/dyndns.cgi?VER=1&FQDN=%HOST%&IP=%IP%",
     {"Response_Code=101"},
     {kCustomSuffix}},
    {9, "Hn.org", "http://www.hn.org", 0, 0,
     "http://%UID%:%PASS%@dup.hn.org/vanity/update?VER=1&IP=%IP%",
     {"Response_Code=101"},
     {".hn.org"}},
    {10, "CJB.net", "http://www.cjb.net", 0, 0,
     "http://www.cjb.net/cgi-bin/dynip.cgi?username=%NEUID%&password=%NEPASS%&ip=%IP%",
     {"has been updated to point"},
     {".cjb.net"}},
    {11, "No-IP.com", "http://www.no-ip.com", 1, 1,
     "http://dynupdate.no-ip.com/update.php?username=%NEUID%&pass=%NEPASS%&host=%HOST%&ip=%IP%",
     {"status=0", "status=1", "status=7"},
     {kCustomSuffix}},
};

// Row 13 is not a URL template but an exchange with Cloudflare's API (engine/CloudflareUpdate.h);
// its template is the API's base URL, so the update host check holds for it as for the others. It
// came after the others, so it stands after them in the list.
// Row 20's template, update host and markers are the account's own.
//
// These templates carry the IPv4 address only: no row names an IPv6 parameter that would replace
// or delete the other family's record. deSEC deletes the AAAA record when the request names no
// IPv6 value, so its template asks to keep it ("myipv6=preserve"). An account that keeps its AAAA
// record as well goes by the row's IPv6 request (engine/IPv6Rows.cpp). Where a service takes the token in
// the query, it is form-escaped like any value; FreeDNS's token is the literal query of the
// record's update URL and goes in as given.
const CNewRow kNewRows[] = {
    {{12, "duckdns.org", "https://www.duckdns.org", 1, 0,
      "https://www.duckdns.org/update?domains=%HOST%&token=%PASS%&ip=%IP%",
      {},
      {".duckdns.org"},
      EReplyDialect::kOkKo},
     "www.duckdns.org", "", "Token:", 0, 0},
    {{14, "desec.io", "https://desec.io", 1, 0,
      "https://%UID%:%PASS%@update.dedyn.io/?hostname=%HOST%&myipv4=%IP%&myipv6=preserve",
      {"good", "nochg"},
      {kCustomSuffix},
      EReplyDialect::kGoodNochg},
     "update.dedyn.io", "", "Token:", 1, 0},
    {{15, "dynv6.com", "https://dynv6.com", 1, 0,
      "https://dynv6.com/api/update?zone=%HOST%&token=%PASS%&ipv4=%IP%",
      {},
      {kCustomSuffix},
      EReplyDialect::kHttpStatus},
     "dynv6.com", "", "Token:", 1, 0},
    {{16, "dynu.com", "https://www.dynu.com", 1, 0,
      "https://%UID%:%PASS%@api.dynu.com/nic/update?hostname=%HOST%&myip=%IP%",
      {"good", "nochg"},
      {kCustomSuffix},
      EReplyDialect::kGoodNochg},
     "api.dynu.com", "Username:", "Password:", 0, 0},
    {{17, "dns.he.net", "https://dns.he.net", 1, 0,
      "https://%UID%:%PASS%@dyn.dns.he.net/nic/update?hostname=%HOST%&myip=%IP%",
      {"good", "nochg"},
      {kCustomSuffix},
      EReplyDialect::kGoodNochg},
     "dyn.dns.he.net", "", "Key:", 0, 0},
    {{18, "freedns.afraid.org", "https://freedns.afraid.org", 1, 0,
      "https://freedns.afraid.org/dynamic/update.php?%NEPASS%&address=%IP%",
      {},
      {kCustomSuffix},
      EReplyDialect::kUpdatedLine},
     "freedns.afraid.org", "", "Token:", 0, 0},
    {{19, "namecheap.com", "https://www.namecheap.com", 1, 0,
      "https://dynamicdns.park-your-domain.com/update?host=%HOST%&domain=%UID%&password=%PASS%&ip=%IP%",
      {"<ErrCount>0</ErrCount>"},
      {kCustomSuffix},
      EReplyDialect::kErrCount},
     "dynamicdns.park-your-domain.com", "Domain:", "Password:", 0, 1},
    {{13, "cloudflare.com", "https://www.cloudflare.com", 1, 0, "https://api.cloudflare.com/client/v4", {},
      {kCustomSuffix}},
     "api.cloudflare.com", "", "Token:", 0, 0, 0, EUpdateProtocol::kCloudflareApi, "Zone (optional):"},
    {{20, "Custom", "", 1, 0, "", {}, {kCustomSuffix}, EReplyDialect::kOwn}, "", "Username:", "Password:", 0, 0, 1},
};

void FillRow(const CServiceRow& row, CServiceDef& scratch) {
    scratch.Id = row.Id;
    scratch.Name = row.Name;
    scratch.UrlTemplate = row.UrlTemplate;
    scratch.OwnHostName = row.OwnHostName;
    scratch.ServesHttps = row.ServesHttps;
    scratch.Dialect = row.Dialect;
    for (const char* marker : row.Markers) scratch.AddMarker(marker);
    for (const char* suffix : row.Suffixes) scratch.AddSuffix(suffix);
    scratch.HomePage = row.HomePage;
    scratch.SupportsIPv6 = RowSupportsIPv6(row.Id);
}

}  // namespace

bool IsBuiltInRow(int id) {
    if (id >= 1 && id <= kClassicRowCount) return true;
    for (const CNewRow& row : kNewRows)
        if (row.Row.Id == id) return true;
    return false;
}

CServiceTable BuildServiceTable() {
    CServiceTable table;
    CServiceDef scratch;
    for (const CServiceRow& row : kServiceRows) {
        FillRow(row, scratch);
        // The eleven rows' update host is the one their template names.
        scratch.UpdateHost = TemplateHost(row.UrlTemplate);
        table.push_back(scratch);
        scratch.Reset();
    }
    for (const CNewRow& row : kNewRows) {
        FillRow(row.Row, scratch);
        scratch.UpdateHost = row.UpdateHost;
        scratch.HttpsOnly = 1;
        scratch.UserLabel = row.UserLabel;
        scratch.PasswordLabel = row.PasswordLabel;
        scratch.ClientErrorsRefuse = row.ClientErrorsRefuse;
        scratch.HostInUserDomain = row.HostInUserDomain;
        scratch.OwnTemplate = row.OwnTemplate;
        scratch.Protocol = row.Protocol;
        scratch.ZoneLabel = row.ZoneLabel;
        // FillRow set SupportsIPv6 from the rows' IPv6 requests (engine/IPv6Rows.cpp); Cloudflare's
        // exchange looks the record up by its type, so an AAAA record is kept as an A record is.
        // Only a row with a template of its own may be plain HTTP: the user's router or server.
        scratch.HttpsOnly = row.OwnTemplate ? 0 : 1;
        table.push_back(scratch);
        scratch.Reset();
    }
    return table;
}

CServiceDef FindService(const CServiceTable& table, int id) {
    const CServiceDef* fallback = table.empty() ? nullptr : &table.back();
    for (const CServiceDef& row : table) {
        if (row.Id == id) return row;
        // An id no row has (a hand-edited file) has always meant the last of the eleven.
        if (row.Id == kClassicRowCount) fallback = &row;
    }
    return fallback ? *fallback : CServiceDef();
}

bool IsWebUrl(const std::string& url) {
    std::string start = url.substr(0, 8);
    for (char& c : start) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return start.rfind("http://", 0) == 0 || start.rfind("https://", 0) == 0;
}

std::vector<std::string> SplitMarkers(const std::string& markers) {
    std::vector<std::string> list;
    size_t at = 0;
    while (at <= markers.size()) {
        size_t end = markers.find(',', at);
        if (end == std::string::npos) end = markers.size();
        const std::string marker = plat::TrimBlanks(markers.substr(at, end - at));
        if (!marker.empty()) list.push_back(marker);
        at = end + 1;
    }
    return list;
}

CServiceDef ServiceForAccount(const CServiceTable& table, const CAccount& account) {
    CServiceDef service = FindService(table, account.ServiceId);
    if (!service.OwnTemplate) return service;
    service.UrlTemplate = account.UrlTemplate;
    // Only http and https, and only to the host the template names itself: a placeholder there
    // would let a typed value choose where the credentials go.
    const std::string host = TemplateHost(account.UrlTemplate);
    service.UpdateHost = IsWebUrl(account.UrlTemplate) && host.find('%') == std::string::npos ? host : std::string();
    service.ReplyMarkers.clear();
    for (const std::string& marker : SplitMarkers(account.Markers)) service.AddMarker(marker);
    return service;
}

std::string FullHostName(const CServiceTable& table, const CAccount& account) {
    const CServiceDef service = FindService(table, account.ServiceId);
    if (service.HostInUserDomain)
        return account.HostName == "@" || account.HostName.empty() ? account.UserName
                                                                    : account.HostName + "." + account.UserName;
    return account.HostName + service.SuffixAt(account.SuffixIndex, true);
}
