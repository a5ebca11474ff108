// ui/UpgradeCheck.cpp — Check for Upgrade; UI thread.
#include "ui/UpgradeCheck.h"

#include <mutex>

#include "app/MainPresenter.h"  // kWaitForUpdateText
#include "engine/IpText.h"   // TextBetween
#include "engine/PageFetch.h"
#include "engine/ServerNames.h"
#include "platform/PlainText.h"

// The texts shown for a reply that cannot be read, the question added when a newer version exists,
// and the message shown when the home page will not open.
const char* const kInvalidUpgradeInfoText = "Invalid information was received from the server.";
const char* const kBrowserQuestionTail = "\n\nWould you like to open Orvex web site in your default browser?";
const char* const kBrowserErrorText = "Unable to open default browser.";

namespace {

// The reply carries two HTML comments, matched exactly as written: the upgrade marker has no
// blanks around "=", the info marker has one on each side. Because "UPGRADE=" needs "=" right
// after the word, it never matches inside the info comment.
const char* const kUpgradeMarker = "<!-- UPGRADE=";
const char* const kUpgradeInfoMarker = "<!-- UPGRADEINFO = ";
const char* const kMarkerEnd = "-->";
const char* const kNewerVersion = "YES";

// Every backslash followed by "n" becomes a line break.
std::string WithLineBreaks(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // The bound check leaves a backslash at the very end as it is; for example "a\nb" written
        // with a literal backslash becomes "a", a line break, then "b".
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

std::string UpgradeQueryUrl(const std::string& homePageUrl, const std::string& versionString) {
    // The version is appended as given, with no escaping.
    return homePageUrl + "/checkupgrade.asp?App=Ulmeta&Ver=" + versionString;
}

CUpgradeAnswer JudgeUpgradeReply(const std::string& reply, const std::string& errorText) {
    CUpgradeAnswer answer;
    if (reply.empty()) {
        // An empty reply shows the fetch's error text, or the invalid-information text when that
        // is empty too, as a message with the plain icon.
        answer.Text = errorText.empty() ? std::string(kInvalidUpgradeInfoText) : errorText;
        return answer;
    }
    // Both values are trimmed of blanks; if either is empty after that, the reply counts as
    // invalid information.
    const std::string upgrade = plat::TrimBlanks(TextBetween(reply, kUpgradeMarker, kMarkerEnd));
    const std::string info = plat::TrimBlanks(TextBetween(reply, kUpgradeInfoMarker, kMarkerEnd));
    if (upgrade.empty() || info.empty()) {
        answer.Text = kInvalidUpgradeInfoText;
        return answer;
    }
    // Any value other than exactly "YES" (case-sensitive) means no upgrade: the info text is shown
    // as given, without turning backslash-n into line breaks.
    if (upgrade != kNewerVersion) {
        answer.Icon = EMessageKind::kInformation;
        answer.Text = info;
        return answer;
    }
    answer.Kind = CUpgradeAnswer::kQuestion;
    // Only this path turns the server's backslash-n pairs into line breaks before the browser
    // question is added.
    answer.Text = WithLineBreaks(info) + kBrowserQuestionTail;
    return answer;
}

void RunUpgradeCheck(CEngineState& state, IToolsView& view, const std::string& versionString,
                     const CUpgradeOptions& options) {
    // While an update pass runs, the check is refused and nothing is fetched.
    if (!state.Idle) {
        view.ShowMessage(kWaitForUpdateText, EMessageKind::kInformation);
        return;
    }
    // DialogOpen stays set from here until the last line, across the fetch and every box shown.
    state.DialogOpen = true;
    const std::string home = options.HomePageUrl.empty() ? std::string(kHomePageUrl) : options.HomePageUrl;
    CFetchSettings fetch;
    {
        // The proxy settings are copied under the state's mutex, so the fetch uses one consistent
        // set even if they change meanwhile.
        std::lock_guard<std::mutex> lock(state.Mutex);
        fetch.UseProxy = state.Settings.Record.UseProxy != 0;
        fetch.ProxyServer = state.Settings.Record.ProxyServer;
        fetch.ProxyPort = state.Settings.Record.ProxyPort;
    }
    fetch.Sockets = options.Sockets;
    fetch.TimeoutCapMs = options.TimeoutCapMs;

    view.SetWaitCursor(true);
    std::string reply;
    // Only the error text of the fetch result is kept; the reply is whatever FetchPage left in
    // reply, empty after a failure.
    const std::string errorText = FetchPage(fetch, UpgradeQueryUrl(home, versionString), reply, kUpgradeTimeoutMs,
                                            EUserAgent::kBrowser, EReplyCase::kAsSent)
                                      .Text;
    // The wait is over once the reply is in: the boxes below get the normal cursor.
    view.SetWaitCursor(false);

    const CUpgradeAnswer answer = JudgeUpgradeReply(reply, errorText);
    if (answer.Kind == CUpgradeAnswer::kMessage) {
        view.ShowMessage(answer.Text, answer.Icon);
    } else if (view.AskYesNo(answer.Text)) {
        if (!view.OpenWithShell(home, std::string()))
            view.ShowMessage(kBrowserErrorText, EMessageKind::kExclamation);
    }
    state.DialogOpen = false;
}
