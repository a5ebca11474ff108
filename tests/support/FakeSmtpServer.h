// tests/support/FakeSmtpServer.h — a scripted SMTP server on 127.0.0.1 (port 0) for the mail
// tests: one connection, one reply per command in script order, everything received recorded.
// Serves on the common server loop's thread; the accessors may be called from the test thread at
// any time.
#pragma once
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/ServerLoop.h"

class CCountingSockets;

// One reply, sent in the pieces given (each piece after the client's previous receive returned
// when a CCountingSockets watches the client).
using CSmtpReply = std::vector<std::string>;

class CFakeSmtpServer {
public:
    // replies: the greeting first, then one per command line received, in order. After the reply
    // to "DATA" that starts with "354" the message text is read up to "\r\n.\r\n" and the next
    // reply answers it. When the replies run out the server stays silent and reads on until the
    // client closes. A second connection is closed at once.
    explicit CFakeSmtpServer(std::vector<CSmtpReply> replies, CCountingSockets* clientSockets = nullptr);
    ~CFakeSmtpServer();  // stops, closes and joins; bounded

    int Port() const { return Loop->Port(); }
    // The command lines received, without their CR LF.
    std::vector<std::string> Commands() const;
    // The message text between the 354 reply and the end-of-data line.
    std::string MessageData() const;
    // Waits until the client has closed the connection; false after timeoutMs.
    bool WaitForClientClose(int timeoutMs) const;

    // The replies of a server that accepts one message with n recipients.
    static std::vector<CSmtpReply> Accepting(int recipients = 1);

private:
    void Serve(CTestConnection& client, int index);
    bool SendReply(CTestConnection& client, const CSmtpReply& reply);

    std::vector<CSmtpReply> Replies;
    CCountingSockets* ClientSockets;
    mutable std::mutex Mutex;
    mutable std::condition_variable ClosedSignal;
    std::vector<std::string> ReceivedCommands;  // guarded by Mutex
    std::string ReceivedData;                   // guarded by Mutex
    bool ClientClosed = false;                  // guarded by Mutex
    std::unique_ptr<CServerLoop> Loop;          // last: stops before the rest goes
};
