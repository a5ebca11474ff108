// platform/win32/TlsStream.cpp — ITlsStream on Schannel through SSPI. Schannel does the TLS; the
// server's chain is checked by the system's certificate engine (CertGetCertificateChain and the
// SSL policy) and its names by CertificateCovers before the handshake is declared done, so
// nothing is sent to a server that failed. A request for renegotiation ends the stream. One
// credential handle serves the whole process, which lets Schannel resume sessions where it can.
#define SECURITY_WIN32
#include "platform/TlsStream.h"
#include "platform/IpAddress.h"

#include <windows.h>
#include <wincrypt.h>
#include <schannel.h>
#include <security.h>
#include <sspi.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace plat {
namespace {

constexpr DWORD kContextRequest = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                                  ISC_REQ_EXTENDED_ERROR | ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM |
                                  ISC_REQ_MANUAL_CRED_VALIDATION;
// SECURITY_FLAG_IGNORE_CERT_CN_INVALID of wininet.h: the SSL policy leaves the name check to us.
constexpr DWORD kLeaveNameCheck = 0x00001000;
// Each receive of the handshake and of the records asks for at most this much.
constexpr int kReadChunk = 16 * 1024 + 512;

struct CCredentials {
    CredHandle Handle{};
    bool Valid = false;
};

// The process's outbound Schannel credentials: TLS 1.2 only (the one protocol enabled), our own
// chain check.
CCredentials& Credentials() {
    static CCredentials credentials;
    static std::once_flag once;
    std::call_once(once, [] {
        SCHANNEL_CRED data{};
        data.dwVersion = SCHANNEL_CRED_VERSION;
        data.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT;
        data.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;
        TimeStamp expiry{};
        char package[] = UNISP_NAME_A;
        credentials.Valid = AcquireCredentialsHandleA(nullptr, package, SECPKG_CRED_OUTBOUND, nullptr, &data, nullptr,
                                                      nullptr, &credentials.Handle, &expiry) == SEC_E_OK;
    });
    return credentials;
}

std::wstring Wide(const std::string& text) {
    const int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], length);
    wide.resize(static_cast<size_t>(length - 1));
    return wide;
}

// True when the certificate lists the address (a dotted quad or an IPv6 address) among its
// subject alternative names. (The SSL policy of some engines, Wine's among them, matches names only.)
bool ListsAddress(PCCERT_CONTEXT certificate, const std::string& address) {
    std::vector<unsigned char> wanted;
    IPv6Bytes wanted6{};
    if (IsIPv6Host(address) && ParseIPv6(address, wanted6)) {
        wanted.assign(wanted6.begin(), wanted6.end());
    } else {
        wanted.assign(4, 0);
        int part = 0;
        unsigned value = 0;
        for (char c : address + ".") {
            if (c == '.') {
                if (part > 3) return false;
                wanted[static_cast<size_t>(part++)] = static_cast<unsigned char>(value);
                value = 0;
            } else {
                value = value * 10 + static_cast<unsigned>(c - '0');
            }
        }
    }
    const CERT_EXTENSION* extension = CertFindExtension(szOID_SUBJECT_ALT_NAME2, certificate->pCertInfo->cExtension,
                                                        certificate->pCertInfo->rgExtension);
    if (extension == nullptr) return false;
    CERT_ALT_NAME_INFO* names = nullptr;
    DWORD size = 0;
    if (!CryptDecodeObjectEx(X509_ASN_ENCODING, X509_ALTERNATE_NAME, extension->Value.pbData, extension->Value.cbData,
                             CRYPT_DECODE_ALLOC_FLAG, nullptr, &names, &size)) {
        return false;
    }
    bool found = false;
    for (DWORD i = 0; i < names->cAltEntry && !found; ++i) {
        const CERT_ALT_NAME_ENTRY& entry = names->rgAltEntry[i];
        found = entry.dwAltNameChoice == CERT_ALT_NAME_IP_ADDRESS && entry.IPAddress.cbData == wanted.size() &&
                std::equal(wanted.begin(), wanted.end(), entry.IPAddress.pbData);
    }
    LocalFree(names);
    return found;
}

std::string Utf8(const wchar_t* text, size_t length) {
    if (length == 0) return std::string();
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    if (size <= 0) return std::string();
    std::string narrow(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), &narrow[0], size, nullptr, nullptr);
    return narrow;
}

// The certificate's subject alternative DNS names, read from the extension's bytes (a decoded
// name would end at a NUL inside it). Unreadable names count as one name that matches nothing:
// they still keep the common names out of the check.
std::vector<std::string> DnsNames(PCCERT_CONTEXT certificate) {
    std::vector<std::string> found;
    const CERT_EXTENSION* extension = CertFindExtension(szOID_SUBJECT_ALT_NAME2, certificate->pCertInfo->cExtension,
                                                        certificate->pCertInfo->rgExtension);
    if (extension == nullptr) return found;
    if (!ReadDnsNames(extension->Value.pbData, extension->Value.cbData, found)) found.assign(1, std::string());
    return found;
}

// Every common name of the certificate's subject, in order.
std::vector<std::string> CommonNames(PCCERT_CONTEXT certificate) {
    std::vector<std::string> found;
    CERT_NAME_INFO* subject = nullptr;
    DWORD size = 0;
    if (!CryptDecodeObjectEx(X509_ASN_ENCODING, X509_UNICODE_NAME, certificate->pCertInfo->Subject.pbData,
                             certificate->pCertInfo->Subject.cbData, CRYPT_DECODE_ALLOC_FLAG, nullptr, &subject,
                             &size)) {
        return found;
    }
    for (DWORD i = 0; i < subject->cRDN; ++i) {
        const CERT_RDN& rdn = subject->rgRDN[i];
        for (DWORD j = 0; j < rdn.cRDNAttr; ++j) {
            const CERT_RDN_ATTR& attribute = rdn.rgRDNAttr[j];
            if (attribute.pszObjId == nullptr || std::string(attribute.pszObjId) != szOID_COMMON_NAME) continue;
            // Some engines (Wine's) count the string's terminating NUL in cbData; only that
            // end goes, so a NUL inside the name still keeps it from matching anything.
            const auto* text = reinterpret_cast<const wchar_t*>(attribute.Value.pbData);
            size_t length = attribute.Value.cbData / sizeof(wchar_t);
            while (length > 0 && text[length - 1] == L'\0') --length;
            found.push_back(Utf8(text, length));
        }
    }
    LocalFree(subject);
    return found;
}

class CSchannelStream : public ITlsStream {
public:
    CSchannelStream(ISocketApi& sockets, SocketHandle s) : Transport(sockets, s) {}
    ~CSchannelStream() override {
        if (HaveContext) DeleteSecurityContext(&Context);
    }

    bool Handshake(const std::string& hostName, uint16_t, uint32_t waitMs, uint32_t deadlineMs) override {
        CCredentials& credentials = Credentials();
        if (!credentials.Valid) return Fail(ETlsFailure::kUnavailable, static_cast<long>(GetLastError()));
        // A number the resolver may have read otherwise than the check would, or a name with an
        // empty first label: refused unsent.
        if (!IsVerifiableHost(hostName)) return Fail(ETlsFailure::kHandshake, 0);
        Host = hostName;
        Transport.SetDeadline(waitMs, deadlineMs);
        const bool done = RunHandshake(credentials) && Verify();
        Transport.SetDeadline(0, 0);
        if (!done) return false;
        if (QueryContextAttributesA(&Context, SECPKG_ATTR_STREAM_SIZES, &Sizes) != SEC_E_OK) {
            return Fail(ETlsFailure::kHandshake, static_cast<long>(GetLastError()));
        }
        Established = Sizes.cbMaximumMessage > 0;
        if (!Established) return Fail(ETlsFailure::kHandshake, 0);
        return true;
    }

    int Send(const char* data, int length) override {
        // Without a finished handshake there are no record sizes (a piece of 0 bytes would never
        // end the loop) and nothing may go out anyway.
        if (!Established) return Refuse(ETlsFailure::kSendFailed);
        if (length <= 0) return 0;
        const char* at = data;
        size_t left = static_cast<size_t>(length);
        std::vector<char> record;
        while (left > 0) {
            const size_t piece = std::min<size_t>(left, Sizes.cbMaximumMessage);
            record.assign(Sizes.cbHeader + piece + Sizes.cbTrailer, '\0');
            std::copy(at, at + piece, record.begin() + Sizes.cbHeader);
            SecBuffer buffers[4] = {
                {Sizes.cbHeader, SECBUFFER_STREAM_HEADER, record.data()},
                {static_cast<unsigned long>(piece), SECBUFFER_DATA, record.data() + Sizes.cbHeader},
                {Sizes.cbTrailer, SECBUFFER_STREAM_TRAILER, record.data() + Sizes.cbHeader + piece},
                {0, SECBUFFER_EMPTY, nullptr},
            };
            SecBufferDesc description{SECBUFFER_VERSION, 4, buffers};
            const SECURITY_STATUS status = EncryptMessage(&Context, 0, &description, 0);
            if (status != SEC_E_OK) {
                Fail(ETlsFailure::kSendFailed, status);
                return -1;
            }
            const size_t total = buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer;
            if (!Transport.SendAll(record.data(), total)) {
                Fail(ETlsFailure::kSendFailed, Transport.LastError());
                return -1;
            }
            at += piece;
            left -= piece;
        }
        return length;
    }

    int Receive(char* buffer, int capacity) override {
        if (!Established) return Refuse(ETlsFailure::kReceiveFailed);
        while (PlainAt >= Plain.size()) {
            if (Ended) return 0;
            Plain.clear();
            PlainAt = 0;
            if (!Incoming.empty()) {
                SecBuffer buffers[4] = {
                    {static_cast<unsigned long>(Incoming.size()), SECBUFFER_DATA, &Incoming[0]},
                    {0, SECBUFFER_EMPTY, nullptr},
                    {0, SECBUFFER_EMPTY, nullptr},
                    {0, SECBUFFER_EMPTY, nullptr},
                };
                SecBufferDesc description{SECBUFFER_VERSION, 4, buffers};
                const SECURITY_STATUS status = DecryptMessage(&Context, &description, 0, nullptr);
                if (status == SEC_E_OK || status == SEC_I_RENEGOTIATE || status == SEC_I_CONTEXT_EXPIRED) {
                    std::string extra;
                    for (const SecBuffer& b : buffers) {
                        if (b.BufferType == SECBUFFER_DATA && b.cbBuffer > 0)
                            Plain.append(static_cast<const char*>(b.pvBuffer), b.cbBuffer);
                        if (b.BufferType == SECBUFFER_EXTRA && b.cbBuffer > 0)
                            extra = Incoming.substr(Incoming.size() - b.cbBuffer);
                    }
                    Incoming.swap(extra);
                    if (status == SEC_I_CONTEXT_EXPIRED) Ended = true;  // the peer's close_notify
                    if (status == SEC_I_RENEGOTIATE) {
                        // A peer that asks for a second handshake loses the stream, as with
                        // OpenSSL: nothing of it is answered, and nothing more is read. Schannel
                        // has no credential flag that refuses it; Wine's, on GnuTLS, reports the
                        // HelloRequest the same way and, like Windows', makes no second handshake
                        // unless InitializeSecurityContext is called again.
                        Fail(ETlsFailure::kReceiveFailed, status);
                        Established = false;
                        Plain.clear();
                        PlainAt = 0;
                        return -1;
                    }
                    continue;
                }
                if (status != SEC_E_INCOMPLETE_MESSAGE) {
                    Fail(ETlsFailure::kReceiveFailed, status);
                    return -1;
                }
            }
            char chunk[kReadChunk];
            const int n = Transport.Receive(chunk, sizeof chunk);
            if (n < 0) {
                Fail(ETlsFailure::kReceiveFailed, Transport.LastError());
                return -1;
            }
            if (n == 0) {
                // A close without close_notify ends the reply when it falls between two records.
                if (Incoming.empty()) return 0;
                Fail(ETlsFailure::kCutShort, 0);
                return -1;
            }
            Incoming.append(chunk, static_cast<size_t>(n));
        }
        const size_t take = std::min(static_cast<size_t>(capacity), Plain.size() - PlainAt);
        std::copy(Plain.data() + PlainAt, Plain.data() + PlainAt + take, buffer);
        PlainAt += take;
        return static_cast<int>(take);
    }

    void SetDeadline(uint32_t waitMs, uint32_t deadlineMs) override {
        // Every socket read of the record loop in Receive keeps to it.
        Transport.SetDeadline(waitMs, deadlineMs);
    }

    ETlsFailure Failure() const override { return Failure_; }
    long FailureCode() const override { return FailureCode_; }

private:
    // A send or receive on a stream without a finished handshake: -1 without touching the socket.
    // The handshake's own failure, when there was one, stays the one reported.
    int Refuse(ETlsFailure failure) {
        if (Failure_ == ETlsFailure::kNone) Fail(failure, 0);
        return -1;
    }

    bool Fail(ETlsFailure failure, long code) {
        Failure_ = failure;
        FailureCode_ = code;
        return false;
    }

    // Sends a token Schannel produced and frees it.
    bool SendToken(SecBuffer& token) {
        bool sent = true;
        if (token.pvBuffer != nullptr) {
            if (token.cbBuffer > 0) sent = Transport.SendAll(static_cast<const char*>(token.pvBuffer), token.cbBuffer);
            FreeContextBuffer(token.pvBuffer);
            token.pvBuffer = nullptr;
        }
        return sent;
    }

    bool ReadFailure() {
        if (Transport.TimedOut()) return Fail(ETlsFailure::kTimedOut, Transport.LastError());
        return Fail(ETlsFailure::kHandshake, Transport.LastError());
    }

    // The handshake's token exchange, from the opening call without input; the only one a
    // stream ever makes.
    bool RunHandshake(CCredentials& credentials) {
        SECURITY_STATUS status = SEC_I_CONTINUE_NEEDED;
        DWORD flags = 0;
        {
            SecBuffer out{0, SECBUFFER_TOKEN, nullptr};
            SecBufferDesc outDescription{SECBUFFER_VERSION, 1, &out};
            status = InitializeSecurityContextA(&credentials.Handle, nullptr, const_cast<char*>(Host.c_str()),
                                                kContextRequest, 0, 0, nullptr, 0, &Context, &outDescription, &flags,
                                                nullptr);
            if (status != SEC_I_CONTINUE_NEEDED && status != SEC_E_OK) return Fail(ETlsFailure::kHandshake, status);
            HaveContext = true;
            if (!SendToken(out)) return ReadFailure();
        }
        bool needInput = Incoming.empty();
        while (status == SEC_I_CONTINUE_NEEDED || status == SEC_E_INCOMPLETE_MESSAGE) {
            if (needInput) {
                char chunk[kReadChunk];
                const int n = Transport.Receive(chunk, sizeof chunk);
                if (n <= 0) return ReadFailure();
                Incoming.append(chunk, static_cast<size_t>(n));
            }
            SecBuffer in[2] = {{static_cast<unsigned long>(Incoming.size()), SECBUFFER_TOKEN, &Incoming[0]},
                               {0, SECBUFFER_EMPTY, nullptr}};
            SecBufferDesc inDescription{SECBUFFER_VERSION, 2, in};
            SecBuffer out[2] = {{0, SECBUFFER_TOKEN, nullptr}, {0, SECBUFFER_ALERT, nullptr}};
            SecBufferDesc outDescription{SECBUFFER_VERSION, 2, out};
            status = InitializeSecurityContextA(&credentials.Handle, &Context, const_cast<char*>(Host.c_str()),
                                                kContextRequest, 0, 0, &inDescription, 0, nullptr, &outDescription,
                                                &flags, nullptr);
            if (status == SEC_E_INCOMPLETE_MESSAGE) {
                needInput = true;
                continue;
            }
            const bool sent = SendToken(out[0]);
            if (out[1].pvBuffer != nullptr) FreeContextBuffer(out[1].pvBuffer);
            if (in[1].BufferType == SECBUFFER_EXTRA && in[1].cbBuffer > 0) {
                Incoming = Incoming.substr(Incoming.size() - in[1].cbBuffer);
                needInput = false;
            } else {
                Incoming.clear();
                needInput = true;
            }
            if (FAILED(status)) return Fail(ETlsFailure::kHandshake, status);
            if (!sent) return ReadFailure();
            if (status == SEC_I_INCOMPLETE_CREDENTIALS) {
                // The server asks for a client certificate: call again, without one.
                status = SEC_I_CONTINUE_NEEDED;
                needInput = false;
            }
        }
        return status == SEC_E_OK ? true : Fail(ETlsFailure::kHandshake, status);
    }

    // The server's chain against the system's trust store and the SSL policy for Host.
    bool Verify() {
        PCCERT_CONTEXT certificate = nullptr;
        if (QueryContextAttributesA(&Context, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &certificate) != SEC_E_OK ||
            certificate == nullptr) {
            return Fail(ETlsFailure::kNotTrusted, static_cast<long>(GetLastError()));
        }
        char serverAuth[] = szOID_PKIX_KP_SERVER_AUTH;
        LPSTR usages[] = {serverAuth};
        CERT_CHAIN_PARA chainParameters{};
        chainParameters.cbSize = sizeof chainParameters;
        chainParameters.RequestedUsage.dwType = USAGE_MATCH_TYPE_OR;
        chainParameters.RequestedUsage.Usage.cUsageIdentifier = 1;
        chainParameters.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
        PCCERT_CHAIN_CONTEXT chain = nullptr;
        if (!CertGetCertificateChain(nullptr, certificate, nullptr, certificate->hCertStore, &chainParameters, 0,
                                     nullptr, &chain)) {
            const long error = static_cast<long>(GetLastError());
            CertFreeCertificateContext(certificate);
            return Fail(ETlsFailure::kNotTrusted, error);
        }
        std::wstring serverName = Wide(Host);
        SSL_EXTRA_CERT_CHAIN_POLICY_PARA extra{};
        extra.cbSize = sizeof extra;
        extra.dwAuthType = AUTHTYPE_SERVER;
        extra.pwszServerName = &serverName[0];
        // Names are matched below by the rules of CertificateCovers, the same on every system (the
        // engines' SSL policies differ: Wine's, for one, ignores the common name of a certificate
        // whose one alternative name is an address), and an address against the certificate's
        // address entries, never as a name.
        extra.fdwChecks = kLeaveNameCheck;
        const bool address = IsDottedQuad(Host) || IsIPv6Host(Host);
        CERT_CHAIN_POLICY_PARA policy{};
        policy.cbSize = sizeof policy;
        policy.pvExtraPolicyPara = &extra;
        CERT_CHAIN_POLICY_STATUS result{};
        result.cbSize = sizeof result;
        const BOOL checked = CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &result);
        const LONG validity = CertVerifyTimeValidity(nullptr, certificate->pCertInfo);
        // Some engines (Wine's) let the SSL policy pass a chain that ends at an unknown issuer;
        // any fault the chain itself reports refuses it all the same.
        const DWORD chainErrors = chain->TrustStatus.dwErrorStatus;
        const bool nameCovered =
            address ? ListsAddress(certificate, Host) : CertificateCovers(DnsNames(certificate), CommonNames(certificate), Host);
        CertFreeCertificateChain(chain);
        CertFreeCertificateContext(certificate);
        if (!checked) return Fail(ETlsFailure::kNotTrusted, static_cast<long>(GetLastError()));
        const long error = static_cast<long>(result.dwError);
        switch (result.dwError) {
        case 0:
            if (chainErrors & CERT_TRUST_IS_NOT_TIME_VALID)
                return Fail(validity < 0 ? ETlsFailure::kNotYetValid : ETlsFailure::kExpired, static_cast<long>(CERT_E_EXPIRED));
            if (chainErrors != CERT_TRUST_NO_ERROR) return Fail(ETlsFailure::kNotTrusted, static_cast<long>(chainErrors));
            if (!nameCovered) return Fail(ETlsFailure::kNameMismatch, static_cast<long>(CERT_E_CN_NO_MATCH));
            return true;
        case static_cast<DWORD>(CERT_E_EXPIRED):
            // The leaf's own dates tell which end of its validity was missed.
            return Fail(validity < 0 ? ETlsFailure::kNotYetValid : ETlsFailure::kExpired, error);
        case static_cast<DWORD>(CERT_E_CN_NO_MATCH):
            return Fail(ETlsFailure::kNameMismatch, error);
        default:
            return Fail(ETlsFailure::kNotTrusted, error);
        }
    }

    CTlsTransport Transport;
    std::string Host;
    CtxtHandle Context{};
    bool HaveContext = false;
    SecPkgContext_StreamSizes Sizes{};
    std::string Incoming;  // received, not yet decrypted
    std::string Plain;     // decrypted, not yet handed out from PlainAt on
    size_t PlainAt = 0;
    bool Established = false;  // the handshake finished: records may go both ways
    bool Ended = false;
    ETlsFailure Failure_ = ETlsFailure::kNone;
    long FailureCode_ = 0;
};

}  // namespace

std::unique_ptr<ITlsStream> OpenTlsStream(ISocketApi& sockets, SocketHandle s) {
    return std::make_unique<CSchannelStream>(sockets, s);
}

}  // namespace plat
