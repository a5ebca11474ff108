// engine/ServiceDef.h — CServiceDef: one built-in provider (template, reply markers, host suffixes).
// A plain value; the table's rows are read-only after start-up and may be read by any thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// How a provider's replies speak beyond its markers.
enum class EReplyDialect {
    kOwn,        // texts of its own: only the markers and the HTTP status are read
    kGoodNochg,  // the common "good"/"nochg" return codes, one per line of the body
    kOkKo,       // the body's first line is "OK" (done) or "KO" (refused, no finer reason)
    kHttpStatus, // the status alone: 2xx done; the body's wording is not part of the protocol
    kErrCount,   // an XML reply whose <ErrCount> is 0 when done and counts the errors otherwise
    kUpdatedLine,  // a body line beginning "Updated" (done) or saying the address "has not changed"
                   // (nothing to do); "Invalid update URL" refuses the token
};

// How an account's update is sent.
enum class EUpdateProtocol {
    kUrlTemplate,  // one GET of the expanded template, judged by the markers and the dialect
    // Cloudflare's REST API (engine/CloudflareUpdate.h): the zone and the record looked up with the
    // account's token, then the record's content changed. The template is the API's base URL.
    kCloudflareApi,
};

class CServiceDef {
public:
    std::string HomePage;
    int32_t OwnHostName = 0;   // 1: accounts have a host name of their own; 0: host name = user name
    // 1: the update host answers the same path and query over HTTPS, so with "UseHTTPS" set the
    // update goes over verified TLS; 0: unknown or not, the update stays plain HTTP.
    int32_t ServesHttps = 0;
    int32_t Id = 0;
    std::string Name;          // display name in the "Service:" list
    std::string UrlTemplate;   // placeholders: see ExpandTemplate
    // The only host an update request of this provider may go to (compared without regard to
    // letter case with the host the expanded URL leads to); empty: no request is sent at all.
    // The built-in rows take it from their template (TemplateHost).
    std::string UpdateHost;
    std::vector<std::string> ReplyMarkers;  // held in upper case
    std::vector<std::string> HostSuffixes;  // ".domain" entries or the custom entry
    EReplyDialect Dialect = EReplyDialect::kOwn;
    EUpdateProtocol Protocol = EUpdateProtocol::kUrlTemplate;

    // 1: the template is https:// and the row never falls back to plain HTTP, whatever
    // "UseHTTPS" says; 0: the older rows, which follow "UseHTTPS" and ServesHttps.
    int32_t HttpsOnly = 0;
    // 1: any 4xx reply other than 408 and 429 refuses for good (the service answers a wrong token,
    // an unknown name or a malformed request that way); 0: only 401 and 403 do.
    int32_t ClientErrorsRefuse = 0;

    // The entries of the account dialog this row takes and what they are called there. An empty
    // label: the row does not take that entry. A row without a user name sends the host name where
    // the user name would go (the services that authenticate with the name being updated).
    std::string UserLabel = "Username:";
    std::string PasswordLabel = "Password:";
    // The row's full host name is "host.user" ("user" alone for the host "@"): the user entry
    // holds the registered domain and the host entry the name inside it.
    int32_t HostInUserDomain = 0;

    // 1: the account brings its own URL template and success markers (the "Custom" row); its
    // update host is the template's own host (ServiceForAccount).
    int32_t OwnTemplate = 0;
    // The label of the zone entry ("Zone (optional):") where the row takes one; empty otherwise.
    std::string ZoneLabel;
    // 1: the row can keep an AAAA record as well (the account's IPv6 check box).
    int32_t SupportsIPv6 = 0;

    // False for a row whose accounts have no user name of their own.
    bool TakesUserName() const { return !UserLabel.empty(); }
    // True for a row whose accounts Ulmeta.dat can hold (ids 1 to 11).
    bool IsClassic() const { return Id >= 1 && Id <= 11; }

    // Empties everything but the home page, which the next row overwrites.
    void Reset();
    // Appends the marker upper-cased the way replies are (plat::UpperAnsi).
    void AddMarker(const std::string& marker);
    void AddSuffix(const std::string& suffix);
    // The suffix at position; empty for a custom entry when blankCustom is set, and empty for a
    // position outside the list (a hand-edited accounts file can hold one).
    std::string SuffixAt(int position, bool blankCustom) const;
    int SuffixCount() const { return static_cast<int>(HostSuffixes.size()); }

    // True when any marker occurs anywhere in the (upper-cased) reply: the update is confirmed.
    bool CheckReply(const std::string& reply) const;
    // The update URL of an account: the template with its placeholders replaced in their fixed order.
    // The values that go into the path or query as typed (%NEUID%, %NEPASS%, %HOST%) have the
    // characters escaped that would change the URL's structure where they land (EscapeUrlStructure),
    // so no value can move the request to another host, path or query.
    std::string ExpandTemplate(const std::string& user, const std::string& password,
                               const std::string& address, const std::string& host,
                               int suffixPosition) const;
};

// The text of the custom suffix entry: a host name that is already complete.
extern const char* const kCustomSuffix;
