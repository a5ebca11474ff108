// platform/win32/TlsStream.cpp — placeholder until the Schannel stream lands: every handshake
// fails as "not available", so an https:// URL never goes out unprotected.
#include "platform/TlsStream.h"

namespace plat {
namespace {

class CUnavailableStream : public ITlsStream {
public:
    bool Handshake(const std::string&, uint16_t, uint32_t, uint32_t) override { return false; }
    int Send(const char*, int) override { return -1; }
    int Receive(char*, int) override { return -1; }
    ETlsFailure Failure() const override { return ETlsFailure::kUnavailable; }
    long FailureCode() const override { return 0; }
};

}  // namespace

std::unique_ptr<ITlsStream> OpenTlsStream(ISocketApi&, SocketHandle) {
    return std::make_unique<CUnavailableStream>();
}

}  // namespace plat
