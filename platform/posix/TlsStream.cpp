// platform/posix/TlsStream.cpp — ITlsStream on OpenSSL. The bytes go through the caller's
// ISocketApi by a small BIO; verification is OpenSSL's own against the default trust store
// (/etc/ssl/certs on Debian), names by X509_check_host with X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS
// (the rules of CertificateCovers). A request for renegotiation is refused and ends the stream.
// Sessions are kept per host and port for resumption.
#include "platform/TlsStream.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <map>
#include <mutex>

namespace plat {
namespace {

// The process's one client context and its session cache (host:port -> last session).
struct CClientContext {
    SSL_CTX* Context = nullptr;
    BIO_METHOD* Method = nullptr;
    std::mutex Mutex;
    std::map<std::string, SSL_SESSION*> Sessions;  // guarded by Mutex
};

int SessionIndex() {
    static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

CClientContext& Client();

// New sessions (TLS 1.3 sends them after the handshake) replace the host's previous one.
int OnNewSession(SSL* ssl, SSL_SESSION* session) {
    const auto* key = static_cast<const std::string*>(SSL_get_ex_data(ssl, SessionIndex()));
    if (key == nullptr) return 0;
    CClientContext& client = Client();
    std::lock_guard<std::mutex> lock(client.Mutex);
    SSL_SESSION*& slot = client.Sessions[*key];
    if (slot != nullptr) SSL_SESSION_free(slot);
    slot = session;
    return 1;  // we keep the reference
}

int BioWrite(BIO* bio, const char* data, int length) {
    auto* transport = static_cast<CTlsTransport*>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    if (length <= 0) return 0;
    return transport->SendAll(data, static_cast<size_t>(length)) ? length : -1;
}

int BioRead(BIO* bio, char* buffer, int capacity) {
    auto* transport = static_cast<CTlsTransport*>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    if (capacity <= 0) return 0;
    return transport->Receive(buffer, capacity);
}

long BioControl(BIO*, int command, long, void*) {
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

int BioCreate(BIO* bio) {
    BIO_set_init(bio, 1);
    return 1;
}

CClientContext& Client() {
    // Lives until the process ends and is never destroyed: a stream on another thread may still
    // use it while static objects are torn down.
    static CClientContext& client = *new CClientContext;
    static std::once_flag once;
    std::call_once(once, [] {
        SSL_CTX* context = SSL_CTX_new(TLS_client_method());
        if (context == nullptr) return;
        SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
        // A server's HelloRequest gets a no_renegotiation alert, never a second ClientHello.
        SSL_CTX_set_options(context, SSL_OP_NO_RENEGOTIATION);
        SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
        if (SSL_CTX_set_default_verify_paths(context) != 1) {
            SSL_CTX_free(context);
            return;
        }
        SSL_CTX_set_session_cache_mode(context, SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
        SSL_CTX_sess_set_new_cb(context, OnNewSession);
        BIO_METHOD* method = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "ulmeta socket");
        if (method == nullptr) {
            SSL_CTX_free(context);
            return;
        }
        BIO_meth_set_write(method, BioWrite);
        BIO_meth_set_read(method, BioRead);
        BIO_meth_set_ctrl(method, BioControl);
        BIO_meth_set_create(method, BioCreate);
        client.Context = context;
        client.Method = method;
    });
    return client;
}

// Notes a server's HelloRequest (a request for renegotiation) on the stream's flag.
void OnMessage(int written, int, int contentType, const void* data, size_t length, SSL*, void* flag) {
    if (written == 0 && contentType == SSL3_RT_HANDSHAKE && length > 0 &&
        static_cast<const unsigned char*>(data)[0] == SSL3_MT_HELLO_REQUEST) {
        *static_cast<bool*>(flag) = true;
    }
}

class COpenSslStream : public ITlsStream {
public:
    COpenSslStream(ISocketApi& sockets, SocketHandle s) : Transport(sockets, s) {}
    ~COpenSslStream() override {
        if (Ssl != nullptr) SSL_free(Ssl);  // frees the BIO too
    }

    bool Handshake(const std::string& hostName, uint16_t port, uint32_t waitMs, uint32_t deadlineMs) override {
        ERR_clear_error();
        CClientContext& client = Client();
        if (client.Context == nullptr) return Fail(ETlsFailure::kUnavailable, 0);
        Ssl = SSL_new(client.Context);
        BIO* bio = Ssl != nullptr ? BIO_new(client.Method) : nullptr;
        if (bio == nullptr) return Fail(ETlsFailure::kUnavailable, 0);
        BIO_set_data(bio, &Transport);
        SSL_set_bio(Ssl, bio, bio);
        SSL_set_msg_callback(Ssl, OnMessage);
        SSL_set_msg_callback_arg(Ssl, &RenegotiationAsked);

        // A number the resolver may have read otherwise than the check below would: refused.
        // So is a name with an empty first label, which OpenSSL would match against any subdomain.
        if (!IsVerifiableHost(hostName)) return Fail(ETlsFailure::kHandshake, 0);
        SessionKey = hostName + ":" + std::to_string(port);
        SSL_set_ex_data(Ssl, SessionIndex(), &SessionKey);
        const bool address = IsDottedQuad(hostName) || IsIPv6Host(hostName);
        X509_VERIFY_PARAM* param = SSL_get0_param(Ssl);
        if (address) {
            if (X509_VERIFY_PARAM_set1_ip_asc(param, hostName.c_str()) != 1) return Fail(ETlsFailure::kHandshake, 0);
        } else {
            // Server Name Indication is for names only.
            SSL_set_tlsext_host_name(Ssl, hostName.c_str());
            X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
            if (X509_VERIFY_PARAM_set1_host(param, hostName.c_str(), hostName.size()) != 1) {
                return Fail(ETlsFailure::kHandshake, 0);
            }
        }
        {
            std::lock_guard<std::mutex> lock(client.Mutex);
            auto found = client.Sessions.find(SessionKey);
            if (found != client.Sessions.end()) SSL_set_session(Ssl, found->second);
        }

        Transport.SetDeadline(waitMs, deadlineMs);
        const int rc = SSL_connect(Ssl);
        Transport.SetDeadline(0, 0);
        if (rc == 1) {
            Established = true;
            return true;
        }

        const long verify = SSL_get_verify_result(Ssl);
        if (verify != X509_V_OK) {
            switch (verify) {
            case X509_V_ERR_CERT_HAS_EXPIRED:
                return Fail(ETlsFailure::kExpired, verify);
            case X509_V_ERR_CERT_NOT_YET_VALID:
                return Fail(ETlsFailure::kNotYetValid, verify);
            case X509_V_ERR_HOSTNAME_MISMATCH:
            case X509_V_ERR_IP_ADDRESS_MISMATCH:
                return Fail(ETlsFailure::kNameMismatch, verify);
            default:
                return Fail(ETlsFailure::kNotTrusted, verify);
            }
        }
        if (Transport.TimedOut()) return Fail(ETlsFailure::kTimedOut, Transport.LastError());
        const unsigned long error = ERR_peek_last_error();
        return Fail(ETlsFailure::kHandshake, error != 0 ? static_cast<long>(ERR_GET_REASON(error)) : Transport.LastError());
    }

    int Send(const char* data, int length) override {
        // No session (no handshake, or a failed one): OpenSSL would start a handshake of its own.
        if (!Established) return Refuse(ETlsFailure::kSendFailed);
        ERR_clear_error();
        if (length <= 0) return 0;
        const int sent = SSL_write(Ssl, data, length);
        if (sent == length) return sent;
        Fail(ETlsFailure::kSendFailed, Transport.LastError());
        return -1;
    }

    int Receive(char* buffer, int capacity) override {
        if (!Established) return Refuse(ETlsFailure::kReceiveFailed);
        ERR_clear_error();
        const int n = SSL_read(Ssl, buffer, capacity);
        if (RenegotiationAsked) {
            // Refused (the alert went out), and the stream ends as under Schannel, which can only
            // give up on it: whatever came with the request is not handed out.
            Established = false;
            Fail(ETlsFailure::kReceiveFailed, SSL_AD_NO_RENEGOTIATION);
            return -1;
        }
        if (n > 0) return n;
        const int error = SSL_get_error(Ssl, n);
        if (error == SSL_ERROR_ZERO_RETURN) return EndedInOrder();
        if (Transport.PeerClosed()) {
            // A close without close_notify ends the reply when it falls between two records.
            if (Transport.AtRecordBoundary()) return EndedInOrder();
            Fail(ETlsFailure::kCutShort, 0);
            return -1;
        }
        if (Transport.LastError() != 0 || Transport.TimedOut()) {
            Fail(ETlsFailure::kReceiveFailed, Transport.LastError());
            return -1;
        }
        const unsigned long queued = ERR_peek_last_error();
        Fail(ETlsFailure::kReceiveFailed, queued != 0 ? static_cast<long>(ERR_GET_REASON(queued)) : 0);
        return -1;
    }

    void SetDeadline(uint32_t waitMs, uint32_t deadlineMs) override {
        // Every read of the BIO, and so every socket read inside one SSL_read, keeps to it.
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

    // The reply is complete: the connection counts as shut down in order, so freeing it keeps
    // its session for resumption (OpenSSL drops the session of a connection freed otherwise).
    // No close_notify goes out: the peer has closed already.
    int EndedInOrder() {
        SSL_set_shutdown(Ssl, SSL_get_shutdown(Ssl) | SSL_SENT_SHUTDOWN);
        return 0;
    }

    bool Fail(ETlsFailure failure, long code) {
        Failure_ = failure;
        FailureCode_ = code;
        return false;
    }

    CTlsTransport Transport;
    SSL* Ssl = nullptr;
    bool Established = false;  // the handshake finished: records may go both ways
    bool RenegotiationAsked = false;  // the server sent a HelloRequest
    std::string SessionKey;
    ETlsFailure Failure_ = ETlsFailure::kNone;
    long FailureCode_ = 0;
};

}  // namespace

std::unique_ptr<ITlsStream> OpenTlsStream(ISocketApi& sockets, SocketHandle s) {
    return std::make_unique<COpenSslStream>(sockets, s);
}

}  // namespace plat
