// platform/ModuleVersion.cpp — the portable half of version handling: text forms.
#include "platform/ModuleVersion.h"

#include <cstdio>
#include <cstdlib>

namespace plat {

std::string CVersion::Dotted() const {
    char text[64];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", Part[0], Part[1], Part[2], Part[3]);
    return text;
}

CVersion ParseVersion(const std::string& dotted) {
    CVersion version;
    const char* p = dotted.c_str();
    for (int i = 0; i < 4 && *p; ++i) {
        char* end = nullptr;
        const long value = std::strtol(p, &end, 10);
        if (end == p) break;
        // Each part is a 16-bit half of the version resource's numbers.
        version.Part[i] = value < 0 || value > 65535 ? 0 : static_cast<int>(value);
        p = end;
        if (*p != '.') break;
        ++p;
    }
    return version;
}

}  // namespace plat
