// engine/ServiceDef.cpp — provider records: markers, suffixes, reply verdict and URL expansion.
#include "engine/ServiceDef.h"

#include "engine/UrlEscape.h"
#include "platform/Text.h"

const char* const kCustomSuffix = " <-- Custom";

void CServiceDef::Reset() {
    Name.clear();
    UrlTemplate.clear();
    OwnHostName = 0;
    ServesHttps = 0;
    Id = 0;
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

std::string CServiceDef::CheckReply(const std::string& reply) const {
    for (const std::string& marker : ReplyMarkers)
        if (reply.find(marker) != std::string::npos) return "OK";
    return "ERROR";
}

namespace {

// Replaces every occurrence from left to right; the search goes on after each inserted value, so
// a value is never searched for the placeholder it replaced.
void ReplaceAll(std::string& text, const std::string& placeholder, const std::string& value) {
    size_t at = 0;
    while ((at = text.find(placeholder, at)) != std::string::npos) {
        text.replace(at, placeholder.size(), value);
        at += value.size();
    }
}

}  // namespace

std::string CServiceDef::ExpandTemplate(const std::string& user, const std::string& password,
                                        const std::string& address, const std::string& host,
                                        int suffixPosition) const {
    const std::string suffix = SuffixAt(suffixPosition, false);
    std::string url = UrlTemplate;
    // The order matters: later steps see what earlier ones inserted, and "%HOST%" cannot match
    // inside "%HOSTEND%".
    ReplaceAll(url, "%UID%", UrlEscape(user));
    ReplaceAll(url, "%PASS%", UrlEscape(password));
    ReplaceAll(url, "%NEUID%", user);
    ReplaceAll(url, "%NEPASS%", password);
    ReplaceAll(url, "%IP%", address);
    ReplaceAll(url, "%HOST%", host);
    ReplaceAll(url, "%HOSTEND%", suffix);
    ReplaceAll(url, "%OSTEND%", suffix.empty() ? std::string() : suffix.substr(1));
    return url;
}
