// platform/PlainText.cpp — the shared text helpers.
#include "platform/PlainText.h"

#include <climits>
#include <limits>

namespace plat {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string TrimBlanks(const std::string& text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && IsBlank(text[first])) ++first;
    while (last > first && IsBlank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

// Skips blanks and one sign, then reads digits until the first other character; for "  -12x" that
// gives -12, and no digits at all give 0.
long long AtoiPrefix(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Once one more digit could pass LLONG_MAX, the value sticks at LLONG_MAX for the
        // remaining digits, so a long negative text ends at -LLONG_MAX.
        if (value > (LLONG_MAX - 9) / 10) {
            value = LLONG_MAX;  // saturate: the caller only needs to know it is out of range
            continue;
        }
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

int32_t AtoiInt32(const std::string& text) {
    const long long value = AtoiPrefix(text);
    // AtoiPrefix has already saturated, so this clamp alone maps any overlong text to the 32-bit
    // limits.
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

char HexDigit(unsigned value) {
    // The mask keeps only the low four bits, so callers may pass a whole byte or its upper half
    // shifted down, as Escape does.
    return "0123456789ABCDEF"[value & 15];
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string ReplaceAll(std::string text, const std::string& what, const std::string& with) {
    if (what.empty()) return text;
    // Searching again from after the inserted text means replacing "a" with "aa" in "aa" gives
    // "aaaa" and does not loop forever.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
    return text;
}

std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}

void CivilFromDays(int64_t days, int& year, int& month, int& day) {
    // Worked case: days 0 gives era 4, dayOfEra 135080, yearOfEra 369, dayOfYear 306 and mp 10, so
    // day 1, month 1 and year 1970.
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

}  // namespace plat
