// tests/engine/UrlEscapeTest.cpp — form escaping, its reverse, and the split of update URLs.
#include <gtest/gtest.h>

#include <string>

#include "engine/UrlEscape.h"

namespace {

const std::string kPlain = "qwertyuiopasdfghjklzxcvbnmQWERTYUIOPASDFGHJKLZXCVBNM1234567890";

std::string Hex2(int value) {
    static const char kHex[] = "0123456789ABCDEF";
    return std::string{kHex[value >> 4], kHex[value & 15]};
}

}  // namespace

TEST(UrlEscape, EveryByteValueHasItsFormAndComesBack) {
    std::string all;
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        all += one;
        std::string expected;
        if (b != 0 && kPlain.find(static_cast<char>(b)) != std::string::npos)
            expected = one;
        else if (b == ' ')
            expected = "+";
        else
            expected = "%" + Hex2(b);
        EXPECT_EQ(expected, UrlEscape(one)) << "byte " << b;
        EXPECT_EQ(one, UrlUnescape(UrlEscape(one))) << "byte " << b;
    }
    // The whole range at once, and twice over so escapes follow escapes and plain runs.
    EXPECT_EQ(all, UrlUnescape(UrlEscape(all)));
    EXPECT_EQ(all + all, UrlUnescape(UrlEscape(all + all)));
    // 62 letters and digits stay, the blank becomes "+", the other 193 bytes take three characters.
    EXPECT_EQ(62u + 1u + 3u * 193u, UrlEscape(all).size());
}

TEST(UrlEscape, KnownForms) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"a b+c", "a+b%2Bc"},
        {"\t", "%09"},
        {":", "%3A"},
        {"\xE9", "%E9"},
        {"\xFF", "%FF"},
        {"user@example.net", "user%40example%2Enet"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.out, UrlEscape(c.in)) << "input '" << c.in << "'";
}

TEST(UrlUnescape, OddInputsNeverReadPastTheEnd) {
    // Each escape takes the two characters after its escape character, blanks first skipped, hex
    // read up to the first other character; what cannot be read counts as 0.
    const struct {
        std::string in, out;
    } cases[] = {
        {"a+b%2Bc", "a b+c"},
        {"%41bc", "Abc"},
        {"%e9", "\xE9"},
        {"%4", "\x04"},
        {"%", std::string(1, '\0')},
        {"abc%", std::string("abc\0", 4)},
        {"%zz", std::string(1, '\0')},
        {"%4z1", "\x04" "1"},
        {"% 9x", "\x09x"},
        {"%%41", std::string("\0" "1", 2)},
        {"a.b", "a\x0b"},
        {"+++", "   "},
        {"%FFx", "\xFFx"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.out, UrlUnescape(c.in)) << "input '" << c.in << "'";
}

TEST(SplitUrl, Cases) {
    const struct {
        std::string url, host, path, user, password;
    } cases[] = {
        {"http://u%3Ax:p%40ss@host.example/path?q=1", "host.example", "/path?q=1", "u:x", "p@ss"},
        {"http://my+host:pw@upd.example/", "upd.example", "/", "my host", "pw"},
        // An "@" in the query is no user information; the URL stays whole.
        {"http://cgi.example/web?Email=a@b.example&x=1", "cgi.example", "/web?Email=a@b.example&x=1", "", ""},
        // No "/" after the host: the whole remainder is the path.
        {"http://host.example", "", "host.example", "", ""},
        {"http://u:p@host.example", "", "host.example", "u", "p"},
        // A user without ":" is taken whole, even when a port follows the "@".
        {"http://user@host.example/p", "host.example", "/p", "user", ""},
        {"http://user@host.example:8080/p", "host.example:8080", "/p", "user", ""},
        {"http://:@h/", "h", "/", "", ""},
        {"", "", "", "", ""},
        {"http", "", "", "", ""},
        {"a@b/c", "b", "/c", "", ""},
    };
    for (const auto& c : cases) {
        CUrlParts parts = SplitUrl(c.url);
        EXPECT_EQ(c.host, parts.Host) << c.url;
        EXPECT_EQ(c.path, parts.Path) << c.url;
        EXPECT_EQ(c.user, parts.User) << c.url;
        EXPECT_EQ(c.password, parts.Password) << c.url;
    }
}

TEST(SplitUrl, JoinedAgainGivesTheUrlWithoutItsUserPart) {
    const struct {
        std::string url, joined;
    } cases[] = {
        {"http://host.example", "http://host.example"},
        {"http://host.example/a/b?c=d@e", "http://host.example/a/b?c=d@e"},
        {"http://u:p@host.example/a", "http://host.example/a"},
        {"http://u:p@host.example", "http://host.example"},
    };
    for (const auto& c : cases) {
        CUrlParts parts = SplitUrl(c.url);
        EXPECT_EQ(c.joined, "http://" + parts.Host + parts.Path) << c.url;
    }
}

TEST(EscapeUrlStructure, EscapesExactlyWhatChangesAUrlsStructureWhereTheValueLands) {
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        const bool anywhere = b < 0x20 || b == 0x7F || c == '#' || c == '%' || c == ' ';
        const bool beforeQuery = anywhere || c == '@' || c == '/' || c == '?';
        const std::string one(1, c);
        EXPECT_EQ(beforeQuery ? "%" + Hex2(b) : one, EscapeUrlStructure(one, false)) << b;
        EXPECT_EQ(anywhere ? "%" + Hex2(b) : one, EscapeUrlStructure(one, true)) << b;
    }
    const struct {
        const char* Value;
        const char* BeforeQuery;
        const char* InQuery;
    } cases[] = {
        {"joe", "joe", "joe"},
        // Ordinary values stay as typed.
        {"Pa$$w0rd!&=+.-_~:;,*'()", "Pa$$w0rd!&=+.-_~:;,*'()", "Pa$$w0rd!&=+.-_~:;,*'()"},
        {"bob@example.com", "bob%40example.com", "bob@example.com"},
        {"a b", "a%20b", "a%20b"},
        {"50%off", "50%25off", "50%25off"},
        {"x\r\nHost: evil", "x%0D%0AHost:%20evil", "x%0D%0AHost:%20evil"},
        {"../../admin?x#y", "..%2F..%2Fadmin%3Fx%23y", "../../admin?x%23y"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.BeforeQuery, EscapeUrlStructure(c.Value, false)) << c.Value;
        EXPECT_EQ(c.InQuery, EscapeUrlStructure(c.Value, true)) << c.Value;
    }
}

TEST(TemplateHost, IsTheHostOfTheAuthority) {
    const struct {
        const char* Url;
        const char* Host;
    } cases[] = {
        {"http://%UID%:%PASS%@members.example.net/bin/u?ip=%IP%", "members.example.net"},
        {"http://%UID%%2Edyn%2Enet:%PASS%@www.dyn.net/pr/u.cgi?ip=%IP%", "www.dyn.net"},
        {"http://update.example.net/update.php/%NEUID%/%NEPASS%/%HOST%%HOSTEND%/%IP%/", "update.example.net"},
        {"http://cgi.example.com/x.html?Email=%NEUID%&Key=%NEPASS%", "cgi.example.com"},
        {"https://u:p@Secure.Example.org:8443/x", "Secure.Example.org"},
        {"http://host.example", "host.example"},
        {"http://host.example?a=b@c", "host.example"},
        {"http://host.example#a@b", "host.example"},
        {"host.example/x", "host.example"},
        {"http://%HOST%/update", "%HOST%"},  // a placeholder names no fixed host
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.Host, TemplateHost(c.Url)) << c.Url;
}

TEST(ShownUrl, MasksThePasswordHoweverTheUrlIsRead) {
    const struct {
        const char* Url;
        const char* Shown;
    } cases[] = {
        {"http://user:secret@host.example/path?x=1", "http://user:***@host.example/path?x=1"},
        {"https://user:secret@host.example:8443/", "https://user:***@host.example:8443/"},
        {"http://us%40er:p%3Aw@host.example/", "http://us%40er:***@host.example/"},
        {"http://user:secret@host.example", "http://user:***@host.example"},
        // A password holding "@", "/", "?" or "#": none of it shows, however a reader splits it.
        {"http://user:se@cret@host.example/", "http://user:***@host.example/"},
        {"http://user:se/cret@host.example/", "http://user:***@host.example/"},
        {"http://user:se?cret@host.example/", "http://user:***@host.example/"},
        {"http://user:se#cret@host.example/", "http://user:***@host.example/"},
        {"user:secret@host.example/x", "user:***@host.example/x"},
        // Nothing to hide: no user part, a user name alone, an "@" in the query or the path.
        {"http://host.example/path", "http://host.example/path"},
        {"http://user@host.example/", "http://user@host.example/"},
        {"http://host.example/x?mail=a:b@c.example", "http://host.example/x?mail=a:b@c.example"},
        {"http://host.example:81/x?to=a@b", "http://host.example:81/x?to=a@b"},
        {"http://host.example/a@b", "http://host.example/a@b"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.Shown, ShownUrl(c.Url)) << c.Url;
}
