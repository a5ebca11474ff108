// platform/PlainText.cpp — the shared text helpers.
#include "platform/PlainText.h"

#include <climits>

namespace plat {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

long long AtoiPrefix(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (value > (LLONG_MAX - 9) / 10) {
            value = LLONG_MAX;  // saturate: the caller only needs to know it is out of range
            continue;
        }
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

}  // namespace plat
