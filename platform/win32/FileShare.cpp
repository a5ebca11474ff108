// platform/win32/FileShare.cpp — shared-read open, Windows side: any thread.
#include "platform/FileShare.h"

#include <share.h>
#include <stdio.h>

namespace plat {

std::FILE* OpenReadShared(const std::string& path) {
    // _SH_DENYWR: readers may share the file, writers are refused while we stream it.
    return _fsopen(path.c_str(), "rb", _SH_DENYWR);
}

}  // namespace plat
