// engine/ServiceTable.cpp — one row per provider; a new provider is a new row, not new code.
#include "engine/ServiceTable.h"

#include "engine/Account.h"
#include "engine/UrlEscape.h"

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

}  // namespace

CServiceTable BuildServiceTable() {
    CServiceTable table;
    CServiceDef scratch;
    for (const CServiceRow& row : kServiceRows) {
        scratch.Id = row.Id;
        scratch.Name = row.Name;
        scratch.UrlTemplate = row.UrlTemplate;
        scratch.UpdateHost = TemplateHost(row.UrlTemplate);
        scratch.OwnHostName = row.OwnHostName;
        scratch.ServesHttps = row.ServesHttps;
        scratch.Dialect = row.Dialect;
        for (const char* marker : row.Markers) scratch.AddMarker(marker);
        for (const char* suffix : row.Suffixes) scratch.AddSuffix(suffix);
        scratch.HomePage = row.HomePage;
        table.push_back(scratch);
        scratch.Reset();
    }
    return table;
}

CServiceDef FindService(const CServiceTable& table, int id) {
    for (const CServiceDef& row : table)
        if (row.Id == id) return row;
    return table.empty() ? CServiceDef() : table.back();
}

std::string FullHostName(const CServiceTable& table, const CAccount& account) {
    return account.HostName + FindService(table, account.ServiceId).SuffixAt(account.SuffixIndex, true);
}
