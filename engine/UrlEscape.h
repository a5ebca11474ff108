// engine/UrlEscape.h — form escaping of URL values and the split of a URL into host, path and
// credentials. Pure functions; any thread.
#pragma once
#include <string>

// Letters and digits stay, a blank becomes "+", every other byte "%XX" (upper-case hex).
std::string UrlEscape(const std::string& text);
// The reverse: "+" becomes a blank, any other character outside the letters and digits starts a
// two-character hex escape. Never reads past the end: a cut escape uses what is there.
std::string UrlUnescape(const std::string& text);

struct CUrlParts {
    std::string Host;
    std::string Path;
    std::string User;      // unescaped
    std::string Password;  // unescaped
};
// Splits "http://user:pass@host/path" (the first seven characters are taken as the scheme
// unexamined). An "@" behind a "?" belongs to the query. Without a "/" after the host, the host
// is empty and the path holds the whole remainder, so "http://" + Host + Path gives the URL back.
CUrlParts SplitUrl(const std::string& url);
