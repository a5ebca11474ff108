// platform/TlsStream.h — a client TLS stream over a connected socket, driven by the system's TLS
// (OpenSSL on POSIX, Schannel through SSPI on Windows). The peer's certificate chain is always
// verified against the system's trust store and its names against the host name asked for; a
// stream whose handshake failed sends nothing more. One stream serves one connection and is used
// by one thread; streams on different threads share only the system's session cache.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Socket.h"

namespace plat {

// Why a stream failed, in the terms a user can act on.
enum class ETlsFailure {
    kNone,
    kUnavailable,     // the system's TLS could not be started
    kHandshake,       // the handshake broke down (no TLS server, no common protocol, reset, ...)
    kNotTrusted,      // the chain does not lead to a root of the system's trust store
    kNameMismatch,    // the certificate names another host
    kExpired,         // the certificate's validity ended
    kNotYetValid,     // the certificate's validity has not begun
    kTimedOut,        // the peer stopped answering during the handshake
    kCutShort,        // the connection ended inside a TLS record
    kReceiveFailed,   // a receive call of the socket failed (time-out included)
    kSendFailed,      // a send call of the socket failed
};

class ITlsStream {
public:
    virtual ~ITlsStream() = default;
    // The client handshake for hostName (a DNS name or a dotted quad) on port, verifying chain,
    // validity and name. Each wait for the peer lasts at most waitMs and the whole handshake at
    // most deadlineMs (0: no bound). False with Failure() and FailureCode() set.
    virtual bool Handshake(const std::string& hostName, uint16_t port, uint32_t waitMs, uint32_t deadlineMs) = 0;
    // Sends all bytes as application data: length, or -1.
    virtual int Send(const char* data, int length) = 0;
    // Application data: bytes received, 0 when the peer ended the stream in order (close_notify,
    // or a close on a record boundary, as HTTP/1.0 servers do), -1 on failure. A peer that asks
    // for a renegotiation fails the stream: no second handshake is ever made.
    virtual int Receive(char* buffer, int capacity) = 0;
    // Bounds the receives of the established stream from now on, each socket read inside a record
    // included: each wait for the peer lasts at most waitMs, and none goes past deadlineMs from
    // now (0: no bound). A receive that runs into the bound fails with kReceiveFailed and the
    // system's time-out error, so a peer that drips a record byte by byte cannot hold it longer.
    // SetDeadline(0, 0) lifts the bounds (the socket keeps its last time-out).
    virtual void SetDeadline(uint32_t waitMs, uint32_t deadlineMs) = 0;
    virtual ETlsFailure Failure() const = 0;
    // The system's number for the failure: a socket error, a verification result or a status.
    virtual long FailureCode() const = 0;
};

// A stream over socket s, whose bytes go through sockets (so socket decorators apply to it).
std::unique_ptr<ITlsStream> OpenTlsStream(ISocketApi& sockets, SocketHandle s);

// The socket side shared by both systems' streams: receive and send through an ISocketApi with
// an optional overall deadline, and a watch on the TLS record framing of the bytes received, so
// that an end of the connection can be told apart from a cut inside a record.
class CTlsTransport {
public:
    CTlsTransport(ISocketApi& sockets, SocketHandle s) : Sockets(sockets), Socket(s) {}

    // From now on each receive waits at most waitMs, and none past deadlineMs from now (0: no
    // bound). SetDeadline(0, 0) ends the bounds (the socket keeps its last time-out).
    void SetDeadline(uint32_t waitMs, uint32_t deadlineMs);
    // One receive: bytes, 0 for the peer's close, -1 on failure (TimedOut() tells a time-out).
    int Receive(char* buffer, int capacity);
    // All bytes, in as many send calls as needed: true when all went.
    bool SendAll(const char* data, size_t length);

    bool TimedOut() const { return TimedOut_; }
    bool PeerClosed() const { return PeerClosed_; }
    int LastError() const { return LastError_; }
    // True when the bytes received so far end exactly after a whole record.
    bool AtRecordBoundary() const { return HeaderHave == 0 && BodyLeft == 0; }
    // Bytes received in all.
    uint64_t Received() const { return ReceivedBytes; }

private:
    void Track(const unsigned char* data, size_t length);

    ISocketApi& Sockets;
    SocketHandle Socket;
    bool HasDeadline = false;
    uint32_t WaitMs = 0;
    int64_t DeadlineMs = 0;  // steady clock, milliseconds
    bool TimedOut_ = false;
    bool PeerClosed_ = false;
    int LastError_ = 0;
    uint64_t ReceivedBytes = 0;
    // Record framing: 5-byte header (type, version, length), then the body.
    unsigned char Header[5] = {};
    size_t HeaderHave = 0;
    size_t BodyLeft = 0;
};

// True when text is a dotted-quad IPv4 address: four decimal numbers up to 255, none with a
// leading zero (then it is verified as an address, not a name). A resolver reads "0177.0.0.1"
// as octal (127.0.0.1) where a certificate check would read 177.0.0.1, so such a text is not one.
bool IsDottedQuad(const std::string& text);
// True when a resolver would take text for an IPv4 address rather than a name: its last label
// (a trailing dot aside) is a number, decimal or 0x hexadecimal ("127.1", "0177.0.0.1",
// "0x7f.0.0.1", "2130706433"). No DNS name ends in such a label. A TLS peer is only ever verified
// for such a host when it is a dotted quad as well; any other form is refused before connecting.
bool IsNumericHost(const std::string& text);
// True when host is an IPv6 address as the system reads it (no brackets): verified as an
// address, against the certificate's IP address entries.
bool IsIPv6Host(const std::string& host);
// True when a stream may verify a peer for host: a dotted quad, an IPv6 address, or a name that
// is not numeric, has no ':', is not empty and does not begin with a dot.
bool IsVerifiableHost(const std::string& host);

// The name rules of the certificate check, one set on every system: those of OpenSSL's
// X509_check_host with X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS, which the POSIX stream uses natively
// and the Windows stream applies itself (an engine's own SSL policy may differ: Wine's ignores
// the common name of a certificate whose one alternative name is an address). A name covers host when they are equal, ASCII letters in either case;
// or when it is "*." followed by two or more labels of letters, digits and inner hyphens, and the
// host is one more label (letters, digits, hyphens, at least one) in front of those labels. A
// '*' anywhere else ("w*.example.com", "a.*.example.com", "*.com") is no wildcard; it covers only
// the same text. Nothing is trimmed: "host." is not "host".
bool CertificateNameCovers(const std::string& pattern, const std::string& host);
// Whether a certificate's names cover host: any of its subject alternative DNS names when it has
// at least one; only when it has none, any of its subject's common names. (OpenSSL falls back to
// the common names exactly so, as X509_CHECK_FLAG_NEVER_CHECK_SUBJECT is not set; alternative
// names of other kinds, such as addresses, do not count as DNS names.)
bool CertificateCovers(const std::vector<std::string>& dnsNames, const std::vector<std::string>& commonNames,
                       const std::string& host);
// The DNS names (byte for byte, a NUL inside one kept) of a subject alternative name extension's
// value, DER-encoded GeneralNames, appended to names in their order; false when the encoding is
// broken (names then holds what was read before the fault).
bool ReadDnsNames(const unsigned char* der, size_t size, std::vector<std::string>& names);

}  // namespace plat
