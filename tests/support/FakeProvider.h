// tests/support/FakeProvider.h — CFakeProvider: an HTTP server on 127.0.0.1 that answers by the
// request's path and records every request's exact bytes. It takes origin-form targets
// ("/nic/update?...") and absolute ones ("http://host/nic/update?...", as through a proxy).
// Configured and read by the test thread; serves on its own thread.
#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/ServerLoop.h"

class CFakeProvider {
public:
    CFakeProvider();
    ~CFakeProvider();

    // The whole reply (status line, headers, body) for requests whose path (query cut off) is path.
    void Answer(const std::string& path, const std::string& reply);
    // The reply for paths without an answer; "HTTP/1.0 404 Not Found\r\n\r\n" by default.
    void AnswerOthers(const std::string& reply);

    uint16_t Port() const { return Loop->Port(); }
    std::string Url(const std::string& path = "/") const;
    // Each request's bytes, in arrival order.
    std::vector<std::string> Requests() const;
    size_t RequestCount() const;
    bool WaitForRequests(size_t count, int timeoutMs) const;

    // The request line, "Host:" line or "Authorization:" line of a recorded request (without the
    // CR LF), or "" when it has none.
    static std::string RequestLine(const std::string& request);
    static std::string HeaderLine(const std::string& request, const std::string& name);
    // The path of a request target, without query, scheme or host.
    static std::string TargetPath(const std::string& requestLine);

private:
    void Serve(CTestConnection& connection);

    mutable std::mutex Mutex;
    // Shared, so that a large canned reply is not copied for every request.
    std::map<std::string, std::shared_ptr<const std::string>> Replies;  // guarded by Mutex
    std::shared_ptr<const std::string> OtherReply =
        std::make_shared<const std::string>("HTTP/1.0 404 Not Found\r\n\r\n");  // guarded by Mutex
    std::vector<std::string> Received;           // guarded by Mutex
    std::unique_ptr<CServerLoop> Loop;
};
