// platform/posix/ModuleVersion.cpp — versions on POSIX: the build's own version; libraries have
// no version resources here, so they read as 0.0.0.0. Any thread.
#include "platform/ModuleVersion.h"

namespace plat {

CVersion OwnProductVersion() {
    return ParseVersion(ULMETA_VERSION_TEXT);
}

CVersion LoadedModuleVersion(const std::string&) {
    return CVersion();
}

}  // namespace plat
