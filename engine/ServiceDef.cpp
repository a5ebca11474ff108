// engine/ServiceDef.cpp — provider records: markers, suffixes, reply verdict and URL expansion.
#include "engine/ServiceDef.h"

#include "engine/UrlEscape.h"
#include "platform/PlainText.h"
#include "platform/Text.h"

const char* const kCustomSuffix = " <-- Custom";

namespace {

// Every placeholder in text replaced by the typed value, escaped for where it lands: before or
// inside the query (behind the first "?"). No value inserted before can add a "?" in front of the
// query, as a value before it has its "?" escaped, so the first "?" is the template's own.
std::string ReplaceTyped(std::string text, const std::string& placeholder, const std::string& value) {
    for (size_t at = text.find(placeholder); at != std::string::npos;) {
        const size_t query = text.find('?');
        const std::string inserted = EscapeUrlStructure(value, query != std::string::npos && query < at);
        text.replace(at, placeholder.size(), inserted);
        at = text.find(placeholder, at + inserted.size());
    }
    return text;
}

}  // namespace

void CServiceDef::Reset() {
    Name.clear();
    UrlTemplate.clear();
    UpdateHost.clear();
    OwnHostName = 0;
    ServesHttps = 0;
    Id = 0;
    Dialect = EReplyDialect::kOwn;
    Protocol = EUpdateProtocol::kUrlTemplate;
    HttpsOnly = 0;
    ClientErrorsRefuse = 0;
    UserLabel = "Username:";
    PasswordLabel = "Password:";
    HostInUserDomain = 0;
    OwnTemplate = 0;
    ZoneLabel.clear();
    SupportsIPv6 = 0;
    ReplyMarkers.clear();
    HostSuffixes.clear();
}

void CServiceDef::AddMarker(const std::string& marker) {
    ReplyMarkers.push_back(plat::UpperAnsi(marker));
}

void CServiceDef::AddSuffix(const std::string& suffix) {
    HostSuffixes.push_back(suffix);
}

std::string CServiceDef::SuffixAt(int position, bool blankCustom) const {
    if (position < 0 || position >= SuffixCount()) return std::string();
    const std::string& suffix = HostSuffixes[static_cast<size_t>(position)];
    if (blankCustom && suffix.find("<--") != std::string::npos) return std::string();
    return suffix;
}

bool CServiceDef::CheckReply(const std::string& reply) const {
    for (const std::string& marker : ReplyMarkers)
        if (reply.find(marker) != std::string::npos) return true;
    return false;
}

std::string CServiceDef::ExpandTemplate(const std::string& user, const std::string& password,
                                        const std::string& address, const std::string& host,
                                        int suffixPosition) const {
    const std::string suffix = SuffixAt(suffixPosition, false);
    std::string url = UrlTemplate;
    // The order matters: later steps see what earlier ones inserted, and "%HOST%" cannot match
    // inside "%HOSTEND%".
    url = plat::ReplaceAll(std::move(url), "%UID%", UrlEscape(user));
    url = plat::ReplaceAll(std::move(url), "%PASS%", UrlEscape(password));
    url = ReplaceTyped(std::move(url), "%NEUID%", user);
    url = ReplaceTyped(std::move(url), "%NEPASS%", password);
    url = plat::ReplaceAll(std::move(url), "%IP%", address);
    url = ReplaceTyped(std::move(url), "%HOST%", host);
    url = plat::ReplaceAll(std::move(url), "%HOSTEND%", suffix);
    url = plat::ReplaceAll(std::move(url), "%OSTEND%", suffix.empty() ? std::string() : suffix.substr(1));
    return url;
}
