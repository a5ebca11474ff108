// platform/ModuleVersion.h — product versions of the program and of the system libraries it has
// loaded, for the start-up lines of the event log. Any thread.
#pragma once
#include <string>

namespace plat {

// The four numbers of a product version; 0.0.0.0 when it could not be read.
struct CVersion {
    int Part[4] = {0, 0, 0, 0};
    std::string Dotted() const;  // "%d.%d.%d.%d"
};

// The product version in the program's own version resource (Windows), or the version the native
// program was built as.
CVersion OwnProductVersion();
// The product version of a library as loaded in this process ("ws2_32.dll"); 0.0.0.0 when it is
// not loaded or has no version resource, and always on systems without version resources.
CVersion LoadedModuleVersion(const std::string& moduleName);

// "a.b.c.d" read as four numbers (missing or unreadable parts stay 0).
CVersion ParseVersion(const std::string& dotted);

}  // namespace plat
