// platform/posix/ContentTypes.cpp — POSIX has no system table to ask: the built-in one serves.
#include "platform/ContentTypes.h"

namespace plat {

std::string ContentTypeForExtension(const std::string& extension) {
    return BuiltInContentType(extension);
}

}  // namespace plat
