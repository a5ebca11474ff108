// platform/PlainText.h — the small text helpers every layer shares: the blank test and trimming,
// atoi's reading, hex digits, replacing every occurrence. Plain bytes, no code page, no system
// call; any thread.
#pragma once
#include <cstdint>
#include <string>

namespace plat {

// The C locale's white space, which atoi skips: space, tab, LF, VT, FF, CR.
bool IsBlank(char c);
// text without its leading and trailing blanks.
std::string TrimBlanks(const std::string& text);

// atoi's reading: leading white space, optional sign, digits up to the first other character;
// no digits give 0. Saturates instead of overflowing.
long long AtoiPrefix(const std::string& text);
// The same reading clamped to the 32-bit range.
int32_t AtoiInt32(const std::string& text);

// The upper-case hex digit of value's low four bits.
char HexDigit(unsigned value);
// The value of a hex digit of either case; -1 for any other character.
int HexValue(char c);

// Every occurrence of what (not empty) in text replaced by with, from left to right; the search
// goes on after each inserted text, so an inserted text is never searched again.
std::string ReplaceAll(std::string text, const std::string& what, const std::string& with);

// The text as one line: every CR and every LF becomes a blank. For texts that go into a log line or
// a mail header line, where a line break would start a line of the sender's choosing.
std::string OneLine(std::string text);

// The civil date (proleptic Gregorian) of a count of days since 1970-01-01, after H. Hinnant's
// algorithm: done here so a date needs neither the C runtime's zone nor its locale.
void CivilFromDays(int64_t days, int& year, int& month, int& day);

}  // namespace plat
