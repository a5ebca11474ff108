// engine/ServerNames.cpp — our own host names, all under the maker's domains.
#include "engine/ServerNames.h"

const char* const kHomePageUrl = "http://www.orvex.com";
const char* const kContactAddress = "ulmeta@orvex.com";

const CServerNames& DefaultServerNames() {
    static const CServerNames names = [] {
        CServerNames n;
        n.MakerWebServer = "http://www.orvex.com";
        n.MakerSecondServer = "http://www2.orvex.com";
        n.ThirdAddressServer = "http://ipcheck.orvex.net";
        // The web servers of the first two providers, then our own.
        n.LocalProbes = {{"www.kestrel.net", 80}, {"www.dynodns.net", 80}, {"www.orvex.com", 80}};
        return n;
    }();
    return names;
}
