// tests/support/TlsTestServer.cpp — starting, querying and ending the Python TLS server.
#include "support/TlsTestServer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "support/ScratchDir.h"
#include "support/TestPaths.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
// posix_spawn takes the environment explicitly; the child gets this process's environment.
extern char** environ;
#endif

namespace {

constexpr const char* kPython = "/usr/bin/python3";
// kStartMs bounds the wait for the ports file; kAnswerMs bounds each control reply.
constexpr int kStartMs = 20000;
constexpr int kAnswerMs = 15000;

// A host path as this program opens it: under Wine host paths live on drive Z:.
std::string LocalPath(const std::string& hostPath) {
#ifdef _WIN32
    // e.g. "/tmp/a/b" becomes "Z:\tmp\a\b".
    std::string path = "Z:" + hostPath;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
#else
    return hostPath;
#endif
}

bool Launch(const std::string& script, const std::string& certs, const std::string& portsFile, std::string& reason) {
#ifdef _WIN32
    // Wine runs a host program named by its Z: path; its arguments reach it unchanged.
    std::string command = LocalPath(kPython) + " " + script + " " + certs + " " + portsFile;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessA may write into its command line, so it gets the buffer of a mutable string.
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        reason = "cannot start " + std::string(kPython) + " from Wine";
        return false;
    }
    // Both handles are closed at once because the process is never waited on.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
#else
    // The list ends in nullptr. The const_casts fit posix_spawn's char* parameters, and the
    // strings outlive the call.
    std::vector<char*> argv = {const_cast<char*>(kPython), const_cast<char*>(script.c_str()),
                               const_cast<char*>(certs.c_str()), const_cast<char*>(portsFile.c_str()), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, kPython, nullptr, nullptr, argv.data(), environ) != 0) {
        reason = "cannot start " + std::string(kPython);
        return false;
    }
    // The server ends when the control connection closes; a thread reaps it then.
    std::thread([pid] {
        // waitpid blocks until the child exits, so the finished process is reaped.
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
#endif
}

}  // namespace

std::string CTlsTestServer::CertificateFolder() {
    const char* folder = std::getenv("ULMETA_TLS_DIR");
    return folder != nullptr ? folder : "";
}

bool CTlsTestServer::Start() {
    const std::string certs = CertificateFolder();
    if (certs.empty()) {
        Reason = "no test certificates: run the suite through tools/with-test-ca.sh";
        return false;
    }
    // The process id plus a per-process counter name a fresh ports file for each start, e.g. pid
    // 4242 on its second start gives "ports-4242-2".
    static int started = 0;
    const std::string portsFile = certs + "/ports-" + std::to_string(
#ifdef _WIN32
        GetCurrentProcessId()
#else
        getpid()
#endif
    ) + "-" + std::to_string(++started);
    if (!Launch(SourcePath(Script), certs, portsFile, Reason)) return false;

    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartMs);
    // The script gets host paths, while this process reads through LocalPath. The file is polled
    // every 20 ms until it is non-empty or kStartMs has passed.
    while ((line = ReadBytes(LocalPath(portsFile))).empty()) {
        if (std::chrono::steady_clock::now() > deadline) {
            Reason = "the TLS server did not report its ports";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The file is read once and then deleted.
    std::remove(LocalPath(portsFile).c_str());
    std::istringstream words(line);
    std::string word;
    // The words take the form mode=port, e.g. "control=5000" sets Ports["control"] to 5000. Words
    // without '=' are skipped, and a non-numeric port becomes 0.
    while (words >> word) {
        const size_t equals = word.find('=');
        if (equals != std::string::npos) Ports[word.substr(0, equals)] = static_cast<uint16_t>(std::atoi(word.c_str() + equals + 1));
    }
    // Every later command goes through the control port, so without it the server cannot be used.
    if (Port("control") == 0) {
        Reason = "the TLS server reported no control port";
        return false;
    }
    // Stop is never raised, so waits on Control end only by their own deadlines.
    Control.reset(CTestConnection::ConnectLoopback(Port("control"), Stop));
    if (!Control->Valid()) {
        Reason = "cannot reach the TLS server's control port";
        return false;
    }
    return true;
}

CTlsTestServer::~CTlsTestServer() {
    if (Control) Control->Close();
}

uint16_t CTlsTestServer::Port(const std::string& mode) const {
    const auto found = Ports.find(mode);
    // 0 stands for a mode the server did not report.
    return found == Ports.end() ? 0 : found->second;
}

bool CTlsTestServer::Command(const std::string& line, std::string& answer, const std::string& end) {
    answer.clear();
    // Each command is one line. The answer is read until the `end` marker appears or kAnswerMs
    // passes.
    if (!Control || !Control->SendAll(line + "\n")) return false;
    return Control->ReadUntil(answer, end, kAnswerMs);
}

namespace {

std::string FromHex(const std::string& hex) {
    std::string bytes;
    // Pairs of hex digits become bytes, and an odd last digit is dropped, e.g. "41423" gives "AB".
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::strtol(hex.substr(i, 2).c_str(), nullptr, 16));
    return bytes;
}

std::string ToHex(const std::string& bytes) {
    // Lowercase, two digits per byte, e.g. byte 0x0a gives "0a".
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += kDigits[c >> 4];
        hex += kDigits[c & 15];
    }
    return hex;
}

}  // namespace

std::vector<CTlsConnectionRecord> CTlsTestServer::Connections(size_t count) {
    std::vector<CTlsConnectionRecord> records;
    std::string answer;
    if (!Command("LOG " + std::to_string(count), answer, "END\n")) return records;
    std::istringstream lines(answer);
    std::string mode, raw, app, reused, note;
    // Each record has five fields, and reading stops at END or at a short record. The first four
    // characters of the raw and app fields and the first five of the note field are cut off as
    // labels before use.
    while (lines >> mode && mode != "END" && lines >> raw >> app >> reused >> note) {
        CTlsConnectionRecord record;
        record.Mode = mode;
        record.Raw = FromHex(raw.substr(4));
        record.App = FromHex(app.substr(4));
        record.Resumed = reused == "reused=1";
        record.Note = note.substr(5);
        records.push_back(record);
    }
    return records;
}

bool CTlsTestServer::SetReply(const std::string& reply) {
    std::string answer;
    return Command("REPLY " + ToHex(reply), answer, "OK\n");
}

bool CTlsTestServer::SetApi(const std::string& json) {
    std::string answer;
    return Command("API " + ToHex(json), answer, "OK\n");
}

std::string CTlsTestServer::ApiState() {
    std::string answer;
    // APISTATE answers one hex line, which is decoded up to its newline.
    if (!Command("APISTATE", answer, "\n")) return std::string();
    return FromHex(answer.substr(0, answer.find('\n')));
}
