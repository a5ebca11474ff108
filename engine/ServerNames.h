// engine/ServerNames.h — the one place that names the maker's servers, the probe hosts and the
// contact address. The provider rows themselves live in ServiceTable.cpp. Tests point these at
// loopback servers by changing a copy of the defaults.
#pragma once
#include <string>
#include <vector>

// The maker's home page: mail footers, the Help menu, the logo's tip and the upgrade query.
extern const char* const kHomePageUrl;
// The contact address inside the system's own User-Agent line.
extern const char* const kContactAddress;

struct CProbeHost {
    std::string Host;
    int Port = 80;
};

struct CServerNames {
    // Base URLs ("http://host" or "http://host:port"), without a final "/".
    std::string MakerWebServer;     // installation id and the first address page
    std::string MakerSecondServer;  // the second address page
    std::string ThirdAddressServer; // an independent third address page
    // Local detection connects to these in order; with a proxy the proxy replaces the first.
    std::vector<CProbeHost> LocalProbes;
};

const CServerNames& DefaultServerNames();
