// engine/UrlEscape.h — form escaping of URL values and the split of a URL into host, path and
// credentials. Pure functions; any thread.
#pragma once
#include <string>

// Letters and digits stay, a blank becomes "+", every other byte "%XX" (upper-case hex).
std::string UrlEscape(const std::string& text);
// The reverse: "+" becomes a blank, any other character outside the letters and digits starts a
// two-character hex escape. Never reads past the end: a cut escape uses what is there.
std::string UrlUnescape(const std::string& text);

// The value with every character that would change the structure of the URL around it written as
// "%XX" (upper-case hex). Before the query (inQuery false) these are "@", "/", "?", "#", "%", the
// blank and the control characters; inside the query "@", "/" and "?" are data and stay (an e-mail
// address in a query is sent as typed), the rest are escaped. Everything else is kept, so an
// ordinary value is inserted unchanged.
std::string EscapeUrlStructure(const std::string& text, bool inQuery);

// The host a URL or URL template names in its authority: after "://" (or from the start), up to
// the first "/", "?" or "#", behind the last "@" and before a ":" port. Placeholders are kept as
// they are, so a template whose host is a placeholder names no fixed host.
std::string TemplateHost(const std::string& urlTemplate);

// The URL as it may be shown, logged or mailed: a password in its user part becomes "***"
// ("http://user:***@host/path"). The user part ends at the first "@" the fetch takes for its end
// or at the last "@" before the first "/" after the scheme, whichever comes later, so the whole
// password is covered however the URL is read. A URL without a password is returned unchanged.
std::string ShownUrl(const std::string& url);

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
