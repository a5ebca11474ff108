// tests/fuzz/smtp_reply_fuzz.cpp — libFuzzer target for the SMTP client's reply reader. Any bytes
// from the server, cut into any receives, ending with a close or a time-out: the replies read one
// after the other are the server's bytes in order, nothing lost or taken twice; each complete
// reply is continuation lines ("ddd-") and one last line; the verdict is the reply's code; and the
// cuts change nothing. Single-threaded.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "net/MailSMTP.h"
#include "platform/PlainText.h"
#include "ScriptedSockets.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// A server that accepts the greeting and HELO, so that what follows reaches the later steps.
const std::string kWelcome = "220 ready\r\n250 hello\r\n";

int CodeOf(int step) {
    static const int kCodes[] = {0, 220, 250, 250, 250, 354, 250};
    return kCodes[step];
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

struct CRead {
    std::string Reply;
    bool Accepted = false;
    bool TimedOut = false;
};

struct CDialogue {
    bool Connected = false;
    std::vector<CRead> Reads;
    bool EndTimedOut = false;  // the read that found nothing more ran out of time
};

// Connects (greeting and HELO from the script), then reads replies for the steps in turn until
// one finds nothing more.
CDialogue Talk(const std::string& peer, const std::vector<size_t>& cuts, CScriptedSockets::EEnd end) {
    CScriptedSockets sockets(peer, cuts, end);
    CDialogue dialogue;
    {
        CMailSMTP smtp(sockets);
        smtp.Host = "127.0.0.1";
        dialogue.Connected = smtp.Connect();
        Check(dialogue.Connected == smtp.IsConnected());
        if (dialogue.Connected) {
            Check(sockets.Sent == "HELO client.test\r\n" || sockets.Sent.compare(0, 5, "EHLO ") == 0);
            // Every read takes at least one byte or ends the loop, so the peer's length bounds it.
            for (size_t i = 0; i <= peer.size(); ++i) {
                const int step = kStepHelo + static_cast<int>(i % 5);
                CRead read;
                read.Accepted = smtp.ReadReply(step);
                read.Reply = smtp.LastReply();
                read.TimedOut = smtp.TimedOut();
                Check(read.Accepted == (!read.Reply.empty() && plat::AtoiInt32(read.Reply) == CodeOf(step)));
                if (read.Reply.empty()) {
                    dialogue.EndTimedOut = read.TimedOut;
                    break;
                }
                dialogue.Reads.push_back(read);
            }
        }
    }
    Check(sockets.OpenSockets == 0);
    return dialogue;
}

// Whether text holds a whole reply: a complete line that announces no more.
bool HoldsWholeReply(const std::string& text) {
    size_t start = 0;
    for (size_t lf = text.find('\n'); lf != std::string::npos; start = lf + 1, lf = text.find('\n', start)) {
        const bool continued = lf - start >= 4 && IsDigit(text[start]) && IsDigit(text[start + 1]) &&
                               IsDigit(text[start + 2]) && text[start + 3] == '-';
        if (!continued) return true;
    }
    return false;
}

// A reply: lines up to LF, every one but the last announcing more with "ddd-", the last one not.
// Only the server's close may end a reply early: without the last line, or inside a line.
void CheckReplyShape(const std::string& reply, bool mayBeCut) {
    size_t start = 0;
    while (start < reply.size()) {
        const size_t lf = reply.find('\n', start);
        if (lf == std::string::npos) {
            Check(mayBeCut);
            return;
        }
        const bool continued = lf - start >= 4 && IsDigit(reply[start]) && IsDigit(reply[start + 1]) &&
                               IsDigit(reply[start + 2]) && reply[start + 3] == '-';
        if (lf + 1 == reply.size()) {
            Check(!continued || mayBeCut);
        } else {
            Check(continued);
        }
        start = lf + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const CScriptedSockets::EEnd end = input.ConsumeBool() ? CScriptedSockets::EEnd::kTimeout : CScriptedSockets::EEnd::kClose;
    const bool welcomed = input.ConsumeBool();
    std::vector<size_t> cuts(input.ConsumeIntegralInRange<size_t>(0, 6));
    for (size_t& cut : cuts) cut = input.ConsumeIntegralInRange<size_t>(1, 1100);
    const std::string server = input.ConsumeRemainingBytesAsString();
    const std::string peer = welcomed ? kWelcome + server : server;
    if (peer.size() > kSmtpMaxReply) return 0;  // longer replies fail by the bound, cut-dependent

    const CDialogue exact = Talk(peer, {1}, end);
    const CDialogue cut = Talk(peer, cuts, end);

    // The replies are the server's bytes after HELO's, in order, each whole unless the close
    // ended it.
    std::string joined;
    for (size_t i = 0; i < exact.Reads.size(); ++i) {
        const std::string& reply = exact.Reads[i].Reply;
        const bool last = i + 1 == exact.Reads.size();
        CheckReplyShape(reply, last && end == CScriptedSockets::EEnd::kClose);
        joined += reply;
    }
    if (welcomed) {
        Check(exact.Connected);
        Check(server.compare(0, joined.size(), joined) == 0);
        // Only a time-out leaves bytes unread: they are an unfinished reply.
        if (end == CScriptedSockets::EEnd::kClose) Check(joined == server);
        else Check(!HoldsWholeReply(server.substr(joined.size())));
    }
    if (exact.Connected) Check(exact.EndTimedOut == (end == CScriptedSockets::EEnd::kTimeout));

    // The cuts change nothing.
    Check(cut.Connected == exact.Connected);
    Check(cut.Reads.size() == exact.Reads.size());
    Check(cut.EndTimedOut == exact.EndTimedOut);
    for (size_t i = 0; i < exact.Reads.size() && i < cut.Reads.size(); ++i) {
        Check(cut.Reads[i].Reply == exact.Reads[i].Reply);
        Check(cut.Reads[i].Accepted == exact.Reads[i].Accepted);
    }
    return 0;
}
