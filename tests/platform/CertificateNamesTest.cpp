// tests/platform/CertificateNamesTest.cpp — the name rules of the certificate check: which of a
// certificate's names cover a host. The Windows stream applies them itself; natively every case
// is also put to OpenSSL's own X509_check_host, with the flags the POSIX stream uses, on a
// certificate built with the case's names, so the two systems cannot drift apart. Test thread.
#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "platform/TlsStream.h"

#ifndef _WIN32
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#endif

namespace {

struct CNameCase {
    const char* DnsNames;     // the subject alternative DNS names, comma-separated ("" for none)
    const char* CommonNames;  // the subject's common names, comma-separated
    bool AddressName;         // the certificate also lists the address 127.0.0.1
    const char* Host;
    bool Covered;
};

const CNameCase kCases[] = {
    // Plain names: equal, ASCII case aside; nothing trimmed or added.
    {"secure.test", "secure.test", false, "secure.test", true},
    {"Secure.TEST", "x", false, "sECURE.test", true},
    {"secure.test", "x", false, "secure.test.", false},
    {"secure.test.", "x", false, "secure.test", false},
    {"secure.test", "x", false, "www.secure.test", false},
    {"other.test,secure.test", "x", false, "secure.test", true},
    // A wildcard is the whole leftmost label, for one label of the host.
    {"*.wild.test", "x", false, "a.wild.test", true},
    {"*.wild.test", "x", false, "A-1.WILD.test", true},
    {"*.wild.test", "x", false, "xn--bcher-kva.wild.test", true},
    {"*.wild.test", "x", false, "a.b.wild.test", false},
    {"*.wild.test", "x", false, "wild.test", false},
    {"*.wild.test", "x", false, "a_b.wild.test", false},
    {"*.wild.test", "x", false, "*.wild.test", true},
    // No partial wildcards, none beyond the first label, none over a single label.
    {"w*.part.test", "x", false, "www.part.test", false},
    {"*w.part.test", "x", false, "www.part.test", false},
    {"w*w.part.test", "x", false, "www.part.test", false},
    {"a.*.mid.test", "x", false, "a.b.mid.test", false},
    {"*.test", "x", false, "secure.test", false},
    {"*", "x", false, "secure", false},
    {"**.wild.test", "x", false, "a.wild.test", false},
    {"*.*.wild.test", "x", false, "a.b.wild.test", false},
    {"*.-bad.test", "x", false, "a.-bad.test", false},
    {"*.bad-.test", "x", false, "a.bad-.test", false},
    // Such texts cover only themselves.
    {"w*.part.test", "x", false, "w*.part.test", true},
    {"*.test", "x", false, "*.test", true},
    // The common name counts only without DNS names, by the same rules.
    {"", "secure.test", false, "secure.test", true},
    {"", "Secure.Test", false, "secure.test", true},
    {"", "*.wild.test", false, "a.wild.test", true},
    {"", "w*.part.test", false, "www.part.test", false},
    {"", "other.test,secure.test", false, "secure.test", true},
    {"", "secure.test", true, "secure.test", true},  // an address is no DNS name
    {"other.test", "secure.test", false, "secure.test", false},
    {"other.test", "secure.test", true, "secure.test", false},
    {"", "", false, "secure.test", false},
};

std::vector<std::string> Split(const std::string& list) {
    std::vector<std::string> parts;
    std::istringstream in(list);
    std::string part;
    while (std::getline(in, part, ',')) parts.push_back(part);
    return parts;
}

std::string Describe(const CNameCase& c) {
    return std::string("dns=[") + c.DnsNames + "] cn=[" + c.CommonNames + "]" + (c.AddressName ? " +address" : "") +
           " host=" + c.Host;
}

TEST(CertificateNames, TheRulesOfTheCheck) {
    for (const CNameCase& c : kCases) {
        EXPECT_EQ(c.Covered, plat::CertificateCovers(Split(c.DnsNames), Split(c.CommonNames), c.Host)) << Describe(c);
    }
}

TEST(CertificateNames, ANameWithANulByteCoversNothing) {
    EXPECT_FALSE(plat::CertificateNameCovers(std::string("secure.test\0.evil", 17), "secure.test"));
    EXPECT_FALSE(plat::CertificateNameCovers(std::string("secure.tes\0", 11), std::string("secure.tes\0", 11)));
    EXPECT_FALSE(plat::CertificateNameCovers("secure.test", ""));
}

std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int v : values) bytes += static_cast<char>(v);
    return bytes;
}

// A DER header with its content: tag, length (short or long form), content.
std::string Der(int tag, const std::string& content) {
    std::string header(1, static_cast<char>(tag));
    const size_t n = content.size();
    if (n < 0x80) {
        header += static_cast<char>(n);
    } else if (n < 0x100) {
        header += Bytes({0x81, static_cast<int>(n)});
    } else {
        header += Bytes({0x82, static_cast<int>(n >> 8), static_cast<int>(n & 0xFF)});
    }
    return header + content;
}

struct CDerCase {
    const char* Name;
    std::string Der;
    bool Readable;
    std::vector<std::string> Names;
};

// The Windows stream reads the DNS names from the extension's own bytes: every entry kind is
// stepped over by its length, a NUL inside a name stays in it, and a broken encoding counts as
// unreadable.
TEST(CertificateNames, DnsNamesAreReadFromTheExtensionBytes) {
    const std::string longName = std::string(200, 'a') + ".test";
    const std::string nulName("secure.test\0.evil.test", 22);
    const std::string address = Der(0x87, Bytes({127, 0, 0, 1}));
    const std::string email = Der(0x81, "user@secure.test");
    const std::string directory = Der(0xA4, Der(0x30, Der(0x31, Der(0x30, Bytes({0x06, 0x03, 0x55, 0x04, 0x03}) +
                                                                      Der(0x0C, "secure.test")))));
    const CDerCase cases[] = {
        {"one name", Der(0x30, Der(0x82, "secure.test")), true, {"secure.test"}},
        {"none", Der(0x30, ""), true, {}},
        {"other kinds around names", Der(0x30, address + Der(0x82, "a.test") + email + directory + Der(0x82, "*.b.test")),
         true, {"a.test", "*.b.test"}},
        {"an address only", Der(0x30, address), true, {}},
        {"an empty name", Der(0x30, Der(0x82, "")), true, {""}},
        {"a NUL inside", Der(0x30, Der(0x82, nulName)), true, {nulName}},
        {"long lengths", Der(0x30, Der(0x82, longName) + Der(0x82, std::string(300, 'b'))), true,
         {longName, std::string(300, 'b')}},
        {"no sequence", Der(0x31, Der(0x82, "secure.test")), false, {}},
        {"bytes after the sequence", Der(0x30, Der(0x82, "secure.test")) + "x", false, {}},
        {"a name past the end", Bytes({0x30, 0x05, 0x82, 0x0B}) + "sec", false, {}},
        {"a sequence past the end", Bytes({0x30, 0x20, 0x82, 0x01, 'a'}), false, {}},
        {"a cut header", Bytes({0x30, 0x01, 0x82}), false, {}},
        {"a length of length 0", Bytes({0x30, 0x80}), false, {}},
        {"nothing", "", false, {}},
    };
    for (const CDerCase& c : cases) {
        std::vector<std::string> names;
        const bool readable =
            plat::ReadDnsNames(reinterpret_cast<const unsigned char*>(c.Der.data()), c.Der.size(), names);
        EXPECT_EQ(c.Readable, readable) << c.Name;
        if (c.Readable) EXPECT_EQ(c.Names, names) << c.Name;
    }
    // A NUL inside a name keeps it from covering the name before the NUL.
    EXPECT_FALSE(plat::CertificateCovers({nulName}, {"secure.test"}, "secure.test"));
}

#ifndef _WIN32
// A certificate with exactly the case's names; no key, no signature: only names are checked.
X509* CertificateWith(const CNameCase& c) {
    X509* certificate = X509_new();
    X509_set_version(certificate, 2);
    X509_NAME* subject = X509_get_subject_name(certificate);
    for (const std::string& name : Split(c.CommonNames)) {
        X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(name.c_str()),
                                   static_cast<int>(name.size()), -1, 0);
    }
    GENERAL_NAMES* names = sk_GENERAL_NAME_new_null();
    for (const std::string& dns : Split(c.DnsNames)) {
        ASN1_IA5STRING* text = ASN1_IA5STRING_new();
        ASN1_STRING_set(text, dns.data(), static_cast<int>(dns.size()));
        GENERAL_NAME* name = GENERAL_NAME_new();
        GENERAL_NAME_set0_value(name, GEN_DNS, text);
        sk_GENERAL_NAME_push(names, name);
    }
    if (c.AddressName) {
        const unsigned char loopback[4] = {127, 0, 0, 1};
        ASN1_OCTET_STRING* address = ASN1_OCTET_STRING_new();
        ASN1_OCTET_STRING_set(address, loopback, 4);
        GENERAL_NAME* name = GENERAL_NAME_new();
        GENERAL_NAME_set0_value(name, GEN_IPADD, address);
        sk_GENERAL_NAME_push(names, name);
    }
    if (sk_GENERAL_NAME_num(names) > 0) X509_add1_ext_i2d(certificate, NID_subject_alt_name, names, 0, X509V3_ADD_DEFAULT);
    GENERAL_NAMES_free(names);
    return certificate;
}

// OpenSSL, with the flags the POSIX stream sets, agrees with every case.
TEST(CertificateNames, OpenSslAppliesTheSameRules) {
    for (const CNameCase& c : kCases) {
        X509* certificate = CertificateWith(c);
        const int rc = X509_check_host(certificate, c.Host, 0, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS, nullptr);
        X509_free(certificate);
        EXPECT_EQ(c.Covered ? 1 : 0, rc) << Describe(c);
    }
}

// What OpenSSL encodes as a certificate's alternative names, the reader gives back name for name.
TEST(CertificateNames, DnsNamesOfOpenSslsEncoding) {
    for (const CNameCase& c : kCases) {
        X509* certificate = CertificateWith(c);
        const int index = X509_get_ext_by_NID(certificate, NID_subject_alt_name, -1);
        std::vector<std::string> names;
        if (index >= 0) {
            const ASN1_OCTET_STRING* value = X509_EXTENSION_get_data(X509_get_ext(certificate, index));
            EXPECT_TRUE(plat::ReadDnsNames(ASN1_STRING_get0_data(value), static_cast<size_t>(ASN1_STRING_length(value)),
                                           names))
                << Describe(c);
        }
        X509_free(certificate);
        EXPECT_EQ(Split(c.DnsNames), names) << Describe(c);
    }
}
#endif

}  // namespace
