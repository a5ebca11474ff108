// net/MailSocket.cpp — CMailSocket. The time-outs are the socket options of each call, so a
// silent or stalled peer ends a wait instead of holding the thread forever.
#include "net/MailSocket.h"

#include <algorithm>
#include <climits>

// The startup result is kept so that the destructor runs Cleanup only when startup succeeded.
CMailSocket::CMailSocket(plat::ISocketApi& sockets) : Api(sockets) {
    Started = Api.Startup();
}

CMailSocket::~CMailSocket() {
    // The handle and any TLS stream are released before Cleanup, while the socket library is still
    // started.
    Close();
    if (Started) Api.Cleanup();
}

bool CMailSocket::Create() {
    // Closing first lets Create be called again on a used object: any earlier connection and its
    // TLS stream are dropped.
    Close();
    Handle = Api.CreateTcp();
    if (Handle == plat::kNoSocket) return false;
    if (!Api.BindAny(Handle)) {
        // A failed bind closes the new handle, so IsOpen is false after any false return.
        Close();
        return false;
    }
    return true;
}

bool CMailSocket::Connect(const std::string& host, int port) {
    // The range check keeps the uint16_t cast below from wrapping; a dotted quad is parsed first,
    // and a name lookup runs only when that parse fails.
    if (!IsOpen() || port <= 0 || port > 65535) return false;
    uint32_t address = 0;
    if (!Api.ParseAddress(host, address) && !Api.ResolveHost(host, address)) return false;
    return Api.Connect(Handle, address, static_cast<uint16_t>(port));
}

bool CMailSocket::SendAll(const char* data, size_t length, uint32_t timeoutMs) {
    LastTimedOut = false;
    if (!IsOpen()) return false;
    // The option is set once for the whole block and bounds each single send call.
    Api.SetSendTimeout(Handle, std::max<uint32_t>(timeoutMs, 1));
    size_t sent = 0;
    while (sent < length) {
        // Each call takes at most INT_MAX bytes because the API counts in int; a plain send may
        // take fewer, so sent advances by what it returned.
        const int chunk = static_cast<int>(std::min<size_t>(length - sent, INT_MAX));
        if (Tls) {
            // A stream that never came up or has failed sends nothing, not even in clear.
            if (!TlsUp || Tls->Send(data + sent, chunk) != chunk) {
                // A time-out is judged only when the stream was up; a stream that never came up
                // reports a plain failure.
                LastTimedOut = TlsUp && plat::IsTimeoutError(static_cast<int>(Tls->FailureCode()));
                return false;
            }
            sent += static_cast<size_t>(chunk);
            continue;
        }
        const int n = Api.Send(Handle, data + sent, chunk);
        if (n <= 0) {
            // A return of 0 (no progress) fails without counting as a time-out.
            LastTimedOut = n < 0 && plat::IsTimeoutError(Api.LastError());
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

int CMailSocket::Receive(char* buffer, int capacity, uint32_t timeoutMs) {
    LastTimedOut = false;
    if (!IsOpen()) return -1;
    // A zero option would mean "wait for ever"; the smallest real wait stands in for it.
    Api.SetReceiveTimeout(Handle, std::max<uint32_t>(timeoutMs, 1));
    // Once a stream exists, every read goes through it, even after a failed handshake, so reads
    // return -1 instead of falling back to clear text.
    if (Tls) {
        if (!TlsUp) return -1;
        const int n = Tls->Receive(buffer, capacity);
        if (n < 0) LastTimedOut = plat::IsTimeoutError(static_cast<int>(Tls->FailureCode()));
        return n;
    }
    const int n = Api.Receive(Handle, buffer, capacity);
    if (n < 0) LastTimedOut = plat::IsTimeoutError(Api.LastError());
    return n;
}

bool CMailSocket::StartTls(const std::string& host, int port, uint32_t timeoutMs) {
    LastTimedOut = false;
    // A second call fails while a stream exists, even one whose handshake failed; the stream is
    // kept after a failure so that TlsFailure can still report why.
    if (!IsOpen() || Tls) return false;
    Api.SetSendTimeout(Handle, std::max<uint32_t>(timeoutMs, 1));
    Tls = plat::OpenTlsStream(Api, Handle);
    TlsUp = Tls->Handshake(host, static_cast<uint16_t>(port), std::max<uint32_t>(timeoutMs, 1),
                           std::max<uint32_t>(timeoutMs, 1));
    LastTimedOut = !TlsUp && Tls->Failure() == plat::ETlsFailure::kTimedOut;
    return TlsUp;
}

std::string CMailSocket::LocalAddressText() {
    return IsOpen() ? Api.LocalAddressText(Handle) : std::string();
}

void CMailSocket::Close() {
    // The stream is dropped before the handle it runs over is closed; clearing TlsUp makes
    // IsSecure false.
    Tls.reset();
    TlsUp = false;
    if (Handle != plat::kNoSocket) Api.Close(Handle);
    Handle = plat::kNoSocket;
}
