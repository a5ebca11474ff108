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
