// platform/win32/Text.cpp — code-page text operations, Windows side.
#include "platform/Text.h"

#include <windows.h>

#include <algorithm>

namespace plat {

std::string UpperAnsi(std::string text) {
    // CharUpperBuffA works in place on the ANSI code page and takes a DWORD length.
    size_t done = 0;
    while (done < text.size()) {
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(text.size() - done, 0x7fffffff));
        CharUpperBuffA(&text[done], chunk);
        done += chunk;
    }
    return text;
}

}  // namespace plat
