// engine/IpText.h — IPv4 addresses as 32-bit numbers (first octet in the most significant byte,
// 0 = no address) and their dotted text; the cut between two markers. Pure functions; any thread.
#pragma once
#include <cstdint>
#include <string>

std::string IpToText(uint32_t address);
// 0 unless the text (blanks around it allowed) has three dots and four fields below 256; each
// field is read as a decimal prefix, so "1.2.3.4x" and "1.2.3.4.5" give 1.2.3.4.
uint32_t ParseDottedQuad(const std::string& text);
// True when the text (blanks around it allowed) is exactly four fields of one to three decimal
// digits below 256 joined by dots: the strict form, which tells "0.0.0.0" from text that
// ParseDottedQuad also reads as 0. Leading zeros are read as decimal, as ParseDottedQuad reads them
// (unlike plat::IsDottedQuad, which refuses them in URLs, where a resolver would read octal).
bool IsDecimalDottedQuad(const std::string& text);
// The text between the first start marker and the next end marker found from one character after
// the start marker's position; empty when either is missing.
std::string TextBetween(const std::string& text, const std::string& startMarker,
                        const std::string& endMarker);
