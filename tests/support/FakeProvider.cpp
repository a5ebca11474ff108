// tests/support/FakeProvider.cpp — a provider's update server in miniature.
#include "support/FakeProvider.h"

#include "support/LoopbackServer.h"

CFakeProvider::CFakeProvider() {
    // The loop runs Serve for each accepted connection on its own thread. The connection index is
    // ignored, so every connection is served the same way.
    Loop = std::make_unique<CServerLoop>([this](CTestConnection& c, int) { Serve(c); });
}

CFakeProvider::~CFakeProvider() {
    // Stop runs in the destructor body, before any member is destroyed, so Serve never reads
    // Replies or Received while they are being torn down.
    Loop->Stop();
}

void CFakeProvider::Answer(const std::string& path, const std::string& reply) {
    std::lock_guard<std::mutex> lock(Mutex);
    // A later Answer for the same path replaces the earlier one. Serve keeps its own shared
    // pointer, so a reply that is being sent stays alive even if it is replaced meanwhile.
    Replies[path] = std::make_shared<const std::string>(reply);
}

void CFakeProvider::AnswerOthers(const std::string& reply) {
    std::lock_guard<std::mutex> lock(Mutex);
    OtherReply = std::make_shared<const std::string>(reply);
}

std::string CFakeProvider::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(Port()) + path;
}

std::vector<std::string> CFakeProvider::Requests() const {
    std::lock_guard<std::mutex> lock(Mutex);
    return Received;
}

size_t CFakeProvider::RequestCount() const {
    std::lock_guard<std::mutex> lock(Mutex);
    return Received.size();
}

bool CFakeProvider::WaitForRequests(size_t count, int timeoutMs) const {
    return WaitUntil([this, count] { return RequestCount() >= count; }, timeoutMs);
}

std::string CFakeProvider::RequestLine(const std::string& request) {
    // Without a CR LF, find gives npos and the whole request comes back.
    return request.substr(0, request.find("\r\n"));
}

std::string CFakeProvider::HeaderLine(const std::string& request, const std::string& name) {
    // The leading CR LF means the name must start a header line, so the request line never
    // matches. The match is case-sensitive.
    const std::string prefix = "\r\n" + name + ":";
    const size_t at = request.find(prefix);
    if (at == std::string::npos) return std::string();
    const size_t start = at + 2;
    // If no CR LF follows, npos - start is huge and substr takes the rest.
    return request.substr(start, request.find("\r\n", start) - start);
}

std::string CFakeProvider::TargetPath(const std::string& requestLine) {
    const size_t start = requestLine.find(' ');
    if (start == std::string::npos) return std::string();
    const size_t end = requestLine.rfind(' ');
    // "GET /nic/update?h=x HTTP/1.0" gives "/nic/update?h=x". With a single space, end equals
    // start and the rest of the line is taken.
    std::string target = requestLine.substr(start + 1, end > start ? end - start - 1 : std::string::npos);
    const size_t scheme = target.find("://");
    if (scheme != std::string::npos && scheme < target.find('/')) {
        const size_t slash = target.find('/', scheme + 3);
        target = slash == std::string::npos ? "/" : target.substr(slash);
    }
    return target.substr(0, target.find('?'));
}

void CFakeProvider::Serve(CTestConnection& connection) {
    std::string request;
    // Only the headers are awaited. The result is not checked, so an empty or partial request is
    // still recorded and answered; an empty one falls to OtherReply.
    connection.ReadUntil(request, "\r\n\r\n", CServerLoop::kReadLimitMs);
    std::shared_ptr<const std::string> reply;
    {
        std::lock_guard<std::mutex> lock(Mutex);
        Received.push_back(request);
        const auto found = Replies.find(TargetPath(RequestLine(request)));
        reply = found != Replies.end() ? found->second : OtherReply;
    }
    connection.SendAll(*reply);
    // One reply per connection, then close.
    connection.Close();
}
