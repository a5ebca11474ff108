// platform/posix/Text.cpp — code-page text operations, POSIX side: ASCII rules only, locale-free.
#include "platform/Text.h"

namespace plat {

std::string UpperAnsi(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace plat
