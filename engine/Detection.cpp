// engine/Detection.cpp — DetectIp, its four methods, the installation id and the page scanner.
// Worker thread; the scanner also runs on the UI thread for the options page test.
#include "engine/Detection.h"

#include <climits>
#include <mutex>

#include "engine/IpText.h"
#include "engine/PageFetch.h"
#include "platform/PlainText.h"

namespace {

// Time-outs of the maker's pages and the custom page, in milliseconds: the maker's pages answer
// quickly, a page the user chose gets a little longer.
constexpr uint32_t kProgramIdTimeoutMs = 15000;
constexpr uint32_t kExternalTimeoutMs = 15000;
constexpr uint32_t kCustomTimeoutMs = 20000;

const char* const kStatusPrefixPattern = "%I:%M %p: ";
const char* const kStatusOk = "OK.";

struct CMethodTexts {
    const char* FailureLog;
    const char* FailureStatus;  // also the subject of the failure mail
    const char* FailureMail;    // "%s" takes the long time stamp
    const char* ChangeLog;      // followed by the new address
};

const CMethodTexts kLocalTexts = {"Unable to detect local IP.", "Unable to detect local IP.",
                                  "Unable to detect local IP at %s.\n", "Local IP changed to "};
const CMethodTexts kExternalTexts = {"Unable to detect external IP. ", "Unable to detect external IP.",
                                     "Unable to detect external IP at %s.\n", "External IP changed to "};
const CMethodTexts kCustomTexts = {"Unable to detect custom IP. ", "Unable to detect custom IP.",
                                   "Unable to detect custom IP at %s.\n", "Custom IP changed to "};
// Method 3 with no usable typed address, and a method number no version of the program writes
// (a damaged file): failures too, so that neither 0.0.0.0 nor a stale LastIP is published.
const CMethodTexts kProvidedTexts = {"Unable to use provided IP: no address was entered.",
                                     "Unable to use provided IP.", "Unable to use provided IP at %s.\n", ""};
const CMethodTexts kUnknownMethodTexts = {"Unknown IP detection method.", "Unknown IP detection method.",
                                          "Unknown IP detection method at %s.\n", ""};

// The format with its first "%s" replaced by value.
std::string FillOne(const std::string& format, const std::string& value) {
    const size_t at = format.find("%s");
    if (at == std::string::npos) return format;
    return format.substr(0, at) + value + format.substr(at + 2);
}

CSettings Snapshot(const CEngineState& state) {
    std::lock_guard<std::mutex> lock(state.Mutex);
    return state.Settings;
}

void SetDetectionStatus(CEngineState& state, const std::string& status) {
    std::lock_guard<std::mutex> lock(state.Mutex);
    state.Settings.Record.DetectionStatus = status;
}

EDetectResult ReportFailure(CPassContext& context, const CMethodTexts& texts, bool notifyError) {
    const int64_t now = context.Clock.Now();
    context.Host.WriteLog(texts.FailureLog);
    SetDetectionStatus(context.State, plat::FormatLocalTime(kStatusPrefixPattern, now) + texts.FailureStatus);
    if (notifyError) {
        CNoticeFacts facts;
        facts.Event = "detection_failure";
        facts.Status = texts.FailureStatus;
        context.Host.SendNotice(texts.FailureStatus, FillOne(texts.FailureMail, NoticeStamp(now)), facts);
    }
    return kDetectFailed;
}

// Records a detected (or typed) address: LastIP, LastChangeTime when it differs, the "OK." status.
bool RecordAddress(CPassContext& context, uint32_t address, int64_t now) {
    std::lock_guard<std::mutex> lock(context.State.Mutex);
    SettingsRecord& record = context.State.Settings.Record;
    const bool changed = address != record.LastIP;
    if (changed) {
        record.LastIP = address;
        // The record keeps a 32-bit time, as the accounts file does.
        record.LastChangeTime = static_cast<int32_t>(now);
    }
    record.DetectionStatus = plat::FormatLocalTime(kStatusPrefixPattern, now) + kStatusOk;
    return changed;
}

EDetectResult JudgeDetected(CPassContext& context, const CMethodTexts& texts, uint32_t address, const CSettings& settings) {
    if (address == 0) return ReportFailure(context, texts, settings.Store.NotifyError != 0);
    const int64_t now = context.Clock.Now();
    if (address == settings.Record.LastIP) {
        RecordAddress(context, address, now);
        return kDetectUnchanged;
    }
    const std::string addressText = IpToText(address);
    context.Host.WriteLog(texts.ChangeLog + addressText);
    RecordAddress(context, address, now);
    if (settings.Store.NotifyIP != 0) {
        CNoticeFacts facts;
        facts.Event = "ip_change";
        facts.Ip = addressText;
        facts.Status = "IP address changed";
        std::string body = "IP address change detected at " + NoticeStamp(now) + ".\nNew IP: " + addressText + ".\n";
        // The address before, when there was one: a line of its own after the others.
        if (settings.Record.LastIP != 0) {
            facts.OldIp = IpToText(settings.Record.LastIP);
            body += "Previous IP: " + facts.OldIp + ".\n";
        }
        context.Host.SendNotice("IP Changed: " + addressText, body, facts);
    }
    return kDetectChanged;
}

// Method 3. The typed address goes through the same "OK." gate and change stamp as a detected
// one, so a new installation using it updates its accounts; it never mails a change, since the
// user chose the address.
EDetectResult UseProvidedIp(CPassContext& context, const CSettings& settings) {
    const uint32_t provided = settings.Record.ProvidedIP;
    if (provided == 0) return ReportFailure(context, kProvidedTexts, settings.Store.NotifyError != 0);
    context.Host.WriteLog("Using provided IP " + IpToText(provided));
    return RecordAddress(context, provided, context.Clock.Now()) ? kDetectChanged : kDetectUnchanged;
}

}  // namespace

void FetchProgramId(CPassContext& context) {
    {
        std::lock_guard<std::mutex> lock(context.State.Mutex);
        if (context.State.Settings.Record.ProgramID != 0) return;
    }
    const std::string url = plat::ReplaceAll(context.Servers.MakerWebServer + "/ulmeta/getid.asp?New=Yes&Ver=%VER%",
                                       "%VER%", context.VersionString);
    std::string reply;
    if (!FetchPage(context.FetchSettings(), url, reply, kProgramIdTimeoutMs).Ok()) return;
    const long long id = plat::AtoiPrefix(TextBetween(reply, "<!--ULMETAID=", "-->"));
    // The record keeps a 32-bit id; anything beyond it is no id of ours and is asked for again.
    if (id < INT32_MIN || id > INT32_MAX) return;
    std::lock_guard<std::mutex> lock(context.State.Mutex);
    context.State.Settings.Record.ProgramID = static_cast<int32_t>(id);
}

uint32_t DetectLocalIp(CPassContext& context) {
    const CSettings settings = Snapshot(context.State);
    std::vector<CProbeHost> probes = context.Servers.LocalProbes;
    if (settings.Record.UseProxy != 0 && !probes.empty())
        probes.front() = CProbeHost{settings.Record.ProxyServer, settings.Record.ProxyPort};

    plat::ISocketApi& sockets = context.Sockets;
    if (!sockets.Startup()) return 0;
    uint32_t result = 0;
    for (const CProbeHost& probe : probes) {
        // A fresh socket per probe: a socket whose connect failed cannot be connected again.
        const plat::SocketHandle s = sockets.CreateTcp();
        if (s == plat::kNoSocket) break;
        uint32_t address = 0;
        const bool known = sockets.ParseAddress(probe.Host, address) || sockets.ResolveHost(probe.Host, address);
        const bool connected = known && probe.Port > 0 && probe.Port <= 65535 &&
                               sockets.Connect(s, address, static_cast<uint16_t>(probe.Port));
        // A probe that connected after the user cancelled does not count; the rest are still
        // tried, as none of them can count either, which keeps each probe's cost bounded by itself.
        if (connected && !context.State.CancelRequested.load()) {
            const std::string local = sockets.LocalAddressText(s);
            if (!local.empty()) result = ParseDottedQuad(local);
            sockets.Close(s);
            break;
        }
        sockets.Close(s);
    }
    sockets.Cleanup();
    return result;
}

uint32_t DetectExternalIp(CPassContext& context) {
    long programId;
    {
        std::lock_guard<std::mutex> lock(context.State.Mutex);
        programId = context.State.Settings.Record.ProgramID;
    }
    const std::string pid = std::to_string(programId);
    const std::string pages[3] = {
        context.Servers.MakerWebServer + "/ip/yourip.asp?Ver=%VER%&PID=",
        context.Servers.MakerSecondServer + "/ulmeta/youripd.asp?Ver=%VER%&PID=",
        context.Servers.ThirdAddressServer + "/ulmeta/youripd.asp?Ver=%VER%&PID=",
    };
    const CFetchSettings fetch = context.FetchSettings();
    std::string reply;
    std::string errorText;  // the latest failure's text
    bool lastFetched = true;  // the last page came (without the marker)
    bool judge = false;
    for (const std::string& page : pages) {
        const std::string url = plat::ReplaceAll(page + pid, "%VER%", context.VersionString);
        const CFetchResult result = FetchPage(fetch, url, reply, kExternalTimeoutMs, EUserAgent::kBrowser);
        lastFetched = result.Ok();
        if (!lastFetched) errorText = result.Text;
        if (context.State.CancelRequested.load()) {
            judge = true;
            break;
        }
        if (result.Ok() && !TextBetween(reply, "<!--IPADDR=", "-->").empty()) {
            judge = true;
            break;
        }
    }
    if (!judge) {
        context.Host.WriteLog("External IP detection failed: " + std::string(lastFetched ? "No error" : kFetchFailedText) + " (" + plat::OneLine(errorText) +
                              ")");
        return 0;
    }
    const std::string marked = TextBetween(reply, "<!--IPADDR=", "-->");
    return marked.empty() ? 0 : ParseDottedQuad(marked);
}

uint32_t DetectCustomIp(CPassContext& context) {
    const CSettings settings = Snapshot(context.State);
    std::string reply;
    const CFetchResult fetched =
        FetchPage(context.FetchSettings(), settings.Store.CustomURL, reply, kCustomTimeoutMs, EUserAgent::kBrowser);
    if (!fetched.Ok()) {
        context.Host.WriteLog("Custom IP detection failed: " + plat::OneLine(fetched.Text) + ".");
        return 0;
    }
    const std::vector<std::string> found = ScanPageAddresses(reply);
    {
        std::lock_guard<std::mutex> lock(context.State.Mutex);
        context.State.FoundAddresses = found;
    }
    if (found.empty()) {
        context.Host.WriteLog("Custom IP detection failed: Unable to find IP on provided web page.");
        return 0;
    }
    const int32_t position = settings.Store.CustomURLPosition;
    if (position < 0 || static_cast<size_t>(position) >= found.size()) {
        context.Host.WriteLog(
            "Custom IP detection failed: Invalid IP position. Page format have possibly changed.");
        return 0;
    }
    return ParseDottedQuad(found[static_cast<size_t>(position)]);
}

EDetectResult DetectIp(CPassContext& context) {
    FetchProgramId(context);
    const CSettings settings = Snapshot(context.State);
    switch (settings.Record.DetectionMethod) {
    case kMethodLocal:
        return JudgeDetected(context, kLocalTexts, DetectLocalIp(context), settings);
    case kMethodExternal:
        return JudgeDetected(context, kExternalTexts, DetectExternalIp(context), settings);
    case kMethodProvided:
        return UseProvidedIp(context, settings);
    case kMethodCustom:
        return JudgeDetected(context, kCustomTexts, DetectCustomIp(context), settings);
    default:
        return ReportFailure(context, kUnknownMethodTexts, settings.Store.NotifyError != 0);
    }
}
