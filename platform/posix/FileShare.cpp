// platform/posix/FileShare.cpp — shared-read open, POSIX side: any thread.
#include "platform/FileShare.h"

namespace plat {

std::FILE* OpenReadShared(const std::string& path) {
    // POSIX locks are advisory only, so nothing can keep writers out; a plain open is the honest
    // equivalent.
    return std::fopen(path.c_str(), "rb");
}

}  // namespace plat
