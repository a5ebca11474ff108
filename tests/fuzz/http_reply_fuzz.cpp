// tests/fuzz/http_reply_fuzz.cpp — libFuzzer target for the HTTP client's receive loop and the
// classification of what it received. Any bytes from the server, cut into any receives, ending
// with a close or a time-out: the client keeps exactly the bytes it took, stops where the reply's
// Content-Length says whatever the cuts, closes its socket on every path, and every provider row
// classifies the reply into a consistent verdict. Single-threaded.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/ReplyClass.h"
#include "engine/ServiceTable.h"
#include "net/HttpClient.h"
#include "platform/Text.h"
#include "ScriptedSockets.h"

namespace {

// Names the property that failed, then stops the run.
void Check(bool condition, int line = __builtin_LINE()) {
    if (condition) return;
    std::fprintf(stderr, "http_reply_fuzz: the check at line %d failed\n", line);
    std::abort();
}

// Keeps the raw reply bytes (NULs included) that the text client would cut.
class CRawClient : public CHttpClient {
public:
    explicit CRawClient(plat::ISocketApi& sockets) : CHttpClient(sockets) {}
    int Status = 0;
    std::string Raw;

protected:
    void OnComplete() override {
        Raw = TakeReply();
        Status = 1;
        CHttpClient::OnComplete();
    }
    void OnError() override {
        Status = -1;
        CHttpClient::OnError();
    }
};

struct CRun {
    int Status = 0;
    std::string Raw;
    std::vector<size_t> Boundaries;
};

CRun Fetch(const std::string& peer, const std::vector<size_t>& cuts, CScriptedSockets::EEnd end) {
    CScriptedSockets sockets(peer, cuts, end);
    CRun run;
    {
        CRawClient client(sockets);
        client.ReceiveTimeout = client.SendTimeout = 0;  // no clock: the script decides the end
        client.Get("http://127.0.0.1/nic/update?hostname=a.test", "user", "pw");
        run.Status = client.Status;
        run.Raw = client.Raw;
        Check(client.Reply() == nullptr);  // handed over, nothing held
    }
    Check(sockets.OpenSockets == 0);  // closed on every path
    Check(sockets.Sent.compare(0, 37, "GET /nic/update?hostname=a.test HTTP/") == 0);
    Check(run.Raw == peer.substr(0, sockets.Taken()) || run.Status != 1);
    if (run.Status != 1) Check(run.Raw.empty());
    run.Boundaries = sockets.Boundaries;
    return run;
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Where the reply's head ends (after its empty line, CR LF or bare LF), or npos.
size_t HeadEnd(const std::string& reply) {
    for (size_t i = 0; i < reply.size(); ++i) {
        if (reply[i] != '\n') continue;
        size_t j = i + 1;
        if (j < reply.size() && reply[j] == '\r') ++j;
        if (j < reply.size() && reply[j] == '\n') return j + 1;
    }
    return std::string::npos;
}

// The length the head names: its first "Content-Length:" line after the status line, a plain
// decimal number between optional blanks; false when there is none or it is not such a number.
bool NamedLength(const std::string& head, size_t& length) {
    static const std::string kName = "content-length:";
    size_t start = head.find('\n');
    while (start != std::string::npos && start + 1 < head.size()) {
        ++start;
        const size_t stop = head.find('\n', start);
        const std::string line = head.substr(start, stop == std::string::npos ? std::string::npos : stop - start);
        bool named = line.size() >= kName.size();
        for (size_t i = 0; named && i < kName.size(); ++i) named = Lower(line[i]) == kName[i];
        if (named) {
            size_t k = kName.size();
            while (k < line.size() && (line[k] == ' ' || line[k] == '\t')) ++k;
            const size_t digitsAt = k;
            length = 0;
            while (k < line.size() && line[k] >= '0' && line[k] <= '9') {
                if (length <= CHttpClient::kMaxReply) length = length * 10 + static_cast<size_t>(line[k] - '0');
                ++k;
            }
            const bool digits = k > digitsAt;
            while (k < line.size() && (line[k] == ' ' || line[k] == '\t' || line[k] == '\r')) ++k;
            return digits && k == line.size();
        }
        start = stop;
    }
    return false;
}

bool IsRefusal(EReplyReason reason) {
    switch (reason) {
    case EReplyReason::kBadAuth:
    case EReplyReason::kNoHost:
    case EReplyReason::kNotFqdn:
    case EReplyReason::kNotDonator:
    case EReplyReason::kAbuse:
    case EReplyReason::kBadAgent:
    case EReplyReason::kHttpUnauthorized:
    case EReplyReason::kHttpForbidden:
    case EReplyReason::kHttpClientError:
    case EReplyReason::kKo:
    case EReplyReason::kErrorCount:
    case EReplyReason::kBadToken: return true;
    default: return false;
    }
}

bool IsTrouble(EReplyReason reason) {
    return reason == EReplyReason::kDnsTrouble911 || reason == EReplyReason::kDnsError ||
           reason == EReplyReason::kHttpServerError || reason == EReplyReason::kHttpTooMany;
}

// The eleven rows' dialects: a reply is done exactly when the row's markers are in it.
bool MarkersDecide(const CServiceDef& row) {
    return row.Dialect == EReplyDialect::kOwn || row.Dialect == EReplyDialect::kGoodNochg;
}

void CheckVerdicts(const CServiceTable& table, const std::string& reply) {
    const int status = HttpStatusOf(reply);
    Check(status == 0 || (status >= 0 && status <= 999));
    if (status != 0) Check(reply.compare(0, 5, "HTTP/") == 0);
    for (const CServiceDef& row : table) {
        const CReplyVerdict verdict = ClassifyReply(row, reply);
        Check(verdict.HttpStatus == status);
        switch (verdict.Class) {
        case EReplyClass::kConfirmed:
            // The eleven rows' dialects are done only with their markers; a row judged by the status
            // alone is done on any 2xx; the other dialects read their own first line or element.
            Check(verdict.Reason == EReplyReason::kNone);
            if (MarkersDecide(row)) Check(row.CheckReply(reply));
            if (row.Dialect == EReplyDialect::kHttpStatus) Check(status >= 200 && status <= 299);
            break;
        case EReplyClass::kRefused:
            Check(IsRefusal(verdict.Reason));
            if (MarkersDecide(row)) Check(!row.CheckReply(reply));
            Check(HeldByEarlierVersion(RefusedStatusText(verdict)));
            break;
        case EReplyClass::kProviderTrouble:
            Check(IsTrouble(verdict.Reason));
            if (MarkersDecide(row)) Check(!row.CheckReply(reply));
            Check(!HeldByEarlierVersion(TroubleStatusText(verdict)));
            if (verdict.Reason == EReplyReason::kHttpServerError) Check(status >= 500 && status <= 599);
            break;
        case EReplyClass::kOtherFailure:
            Check(verdict.Reason == EReplyReason::kNone);
            if (MarkersDecide(row)) Check(!row.CheckReply(reply));
            // Only a dialect code can outweigh these statuses.
            Check(status != 401 && status != 403 && !(status >= 500 && status <= 599));
            break;
        default: Check(false);
        }
        // A dialect's codes are read only on rows that speak that dialect: a row of texts of its own
        // is judged by its markers and the HTTP status alone.
        if (row.Dialect == EReplyDialect::kOwn && verdict.Class != EReplyClass::kConfirmed) {
            Check(verdict.Reason == EReplyReason::kNone || verdict.Reason == EReplyReason::kHttpUnauthorized ||
                  verdict.Reason == EReplyReason::kHttpForbidden || verdict.Reason == EReplyReason::kHttpServerError ||
                  verdict.Reason == EReplyReason::kHttpTooMany);
        }
        if (verdict.Reason == EReplyReason::kHttpTooMany) Check(status == 429);
        if (verdict.Reason == EReplyReason::kKo) Check(row.Dialect == EReplyDialect::kOkKo);
        if (verdict.Reason == EReplyReason::kErrorCount) Check(row.Dialect == EReplyDialect::kErrCount);
        if (verdict.Reason == EReplyReason::kBadToken) Check(row.Dialect == EReplyDialect::kUpdatedLine);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const CServiceTable table = BuildServiceTable();
    FuzzedDataProvider input(data, size);
    const CScriptedSockets::EEnd end = input.ConsumeBool() ? CScriptedSockets::EEnd::kTimeout : CScriptedSockets::EEnd::kClose;
    std::vector<size_t> cuts(input.ConsumeIntegralInRange<size_t>(0, 6));
    for (size_t& cut : cuts) cut = input.ConsumeIntegralInRange<size_t>(1, 2100);
    const std::string peer = input.ConsumeRemainingBytesAsString();

    // Byte by byte the client stops exactly where the reply ends; that is the reference.
    const CRun exact = Fetch(peer, {1}, end);
    const CRun cut = Fetch(peer, cuts, end);

    const size_t headEnd = HeadEnd(peer);
    size_t named = 0;
    const bool hasLength = headEnd != std::string::npos && NamedLength(peer.substr(0, headEnd), named);
    const bool selfDelimited = hasLength && named <= peer.size() - headEnd;
    if (selfDelimited) {
        // The reply ends at its named length, never reading into what follows.
        Check(exact.Status == 1 && exact.Raw.size() == headEnd + named);
    } else if (end == CScriptedSockets::EEnd::kClose) {
        Check(exact.Status == 1 && exact.Raw == peer);
    } else {
        Check(exact.Status == -1);
    }
    // However the bytes are cut, the client stops at the first receive that completes the reply.
    Check(cut.Status == exact.Status);
    if (cut.Status == 1) {
        size_t boundary = 0;
        for (const size_t b : cut.Boundaries) {
            if (b >= exact.Raw.size()) {
                boundary = b;
                break;
            }
        }
        Check(cut.Raw.size() == boundary);
        Check(cut.Raw.compare(0, exact.Raw.size(), exact.Raw) == 0);
    }

    // The text client keeps the reply up to its first NUL; that text, upper-cased as the update
    // reads it, and the raw bytes both get a consistent verdict from every row.
    CScriptedSockets sockets(peer, cuts, end);
    CHttpTextClient text(sockets);
    text.ReceiveTimeout = text.SendTimeout = 0;
    text.Get("http://127.0.0.1/nic/update?hostname=a.test", "user", "pw");
    Check(text.Status == cut.Status);
    if (text.Status == 1) Check(text.ReplyText == cut.Raw.substr(0, cut.Raw.find('\0')));
    CheckVerdicts(table, plat::UpperAnsi(text.ReplyText));
    CheckVerdicts(table, peer);
    return 0;
}
