// tests/support/PythonSmtpSink.h — CPythonSmtpSink: runs tests/support/smtp_sink.py (a real SMTP
// server from Debian's python3-aiosmtpd) on loopback for the length of one test, with the first
// python3 on PATH that has that module. Native builds only; elsewhere, or without the package,
// Start() fails with a reason to skip on.
#pragma once
#include <string>

class CPythonSmtpSink {
public:
    CPythonSmtpSink() = default;
    ~CPythonSmtpSink();  // closes the server's stdin and waits for it (bounded), then kills it
    CPythonSmtpSink(const CPythonSmtpSink&) = delete;
    CPythonSmtpSink& operator=(const CPythonSmtpSink&) = delete;

    // Starts the server writing into folder; false with Reason set when it cannot run here.
    bool Start(const std::string& folder);
    int Port() const { return ListenPort; }
    std::string Reason;

private:
    // One start with the given interpreter; noModule tells that it lacks aiosmtpd.
    bool StartWith(const std::string& python, const std::string& folder, bool& noModule);
    void Stop();

    int ListenPort = 0;
    long Pid = -1;
    int StdinFd = -1;
    int StdoutFd = -1;
};
