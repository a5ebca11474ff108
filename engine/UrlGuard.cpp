// engine/UrlGuard.cpp — the URL Guard step: one fetch, the status line read, a report on failure.
// Worker thread.
#include "engine/UrlGuard.h"

#include <mutex>

#include "engine/IpText.h"
#include "engine/PageFetch.h"
#include "engine/UrlEscape.h"
#include "platform/PlainText.h"

namespace {

// The guarded site is usually the user's own, behind the dynamic name; 15 s is generous for it.
constexpr uint32_t kGuardTimeoutMs = 15000;

}  // namespace

void UrlGuardCheck(CPassContext& context) {
    std::string guardUrl;
    bool notifyGuard;
    {
        std::lock_guard<std::mutex> lock(context.State.Mutex);
        guardUrl = context.State.Settings.Store.GuardURL;
        notifyGuard = context.State.Settings.Store.NotifyGuard != 0;
    }
    std::string reply;
    const CFetchResult result = FetchPage(context.FetchSettings(), guardUrl, reply, kGuardTimeoutMs, EUserAgent::kBrowser);
    // The text of a failure; empty when the page came (with a status outside 2xx).
    const std::string errorText = result.Text;

    // The status line is the reply's first line; with "\r\n" put in front, it lies between the
    // first two line ends, and a reply with no line end at all gives no status line.
    const std::string statusLine = TextBetween("\r\n" + reply, "\r\n", "\r\n");
    // "HTTP/1.0 404 NOT FOUND": the code lies between the first two blanks (RFC 1945, 6.1).
    const long long code = plat::AtoiPrefix(TextBetween(statusLine, " ", " "));
    if (result.Ok() && code >= 200 && code <= 299) return;

    // The address is shown without its password, and the server's texts are put on one line: a
    // bare CR or LF inside the status line would start a log line of the server's choosing.
    const std::string shownUrl = plat::OneLine(ShownUrl(guardUrl));
    const std::string message = "Unable to access " + shownUrl + " (" + plat::OneLine(errorText) +
                                "). Web server reported: " + plat::OneLine(statusLine) + ".";
    context.Host.WriteLog(message);
    if (notifyGuard) {
        const std::string stamp = NoticeStamp(context.Clock.Now());
        CNoticeFacts facts;
        facts.Event = "url_guard";
        facts.Status = "Unable to access " + shownUrl;
        context.Host.SendNotice("URL Guard: Problem with " + shownUrl, stamp + "\n" + message + "\n", facts);
    }
}
