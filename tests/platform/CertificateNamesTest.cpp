// tests/platform/CertificateNamesTest.cpp — the name rules of the certificate check: which of a
// certificate's names cover a host. The Windows stream applies them itself; natively every case
// is also put to OpenSSL's own X509_check_host, with the flags the POSIX stream uses, on a
// certificate built with the case's names, so the two systems cannot drift apart. Test thread.
#include <gtest/gtest.h>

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
#endif

}  // namespace
