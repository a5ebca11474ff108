// ui/UpgradeCheck.h — Check for Upgrade: asks the maker's server whether a newer version exists
// and shows its answer. UI thread; the request blocks the window (at most its time-out per wait).
#pragma once
#include <cstdint>
#include <string>

#include "app/MainView.h"  // EMessageKind
#include "engine/EngineState.h"
#include "ui/ToolsView.h"

namespace plat {
class ISocketApi;
}

extern const char* const kInvalidUpgradeInfoText;  // "Invalid information was received from the server."
extern const char* const kBrowserQuestionTail;     // "\n\nWould you like to open Orvex web site in your default browser?"
extern const char* const kBrowserErrorText;        // "Unable to open default browser."
constexpr uint32_t kUpgradeTimeoutMs = 20000;

// HomePageUrl + "/checkupgrade.asp?App=Ulmeta&Ver=" + the dotted version.
std::string UpgradeQueryUrl(const std::string& homePageUrl, const std::string& versionString);

// What the command shows for a reply.
struct CUpgradeAnswer {
    enum EKind {
        kMessage,   // a box with Icon
        kQuestion,  // Yes and No with the question icon; Yes opens the home page
    };
    EKind Kind = kMessage;
    EMessageKind Icon = EMessageKind::kPlain;
    std::string Text;
};

// The answer for the fetched reply (empty after a failed fetch) and the fetch's error text.
// An empty reply shows the error text; when that is empty too (the server closed without sending
// anything) it counts as invalid information rather than an empty box.
CUpgradeAnswer JudgeUpgradeReply(const std::string& reply, const std::string& errorText);

struct CUpgradeOptions {
    std::string HomePageUrl;              // empty: kHomePageUrl
    plat::ISocketApi* Sockets = nullptr;  // null: the system's sockets
    uint32_t TimeoutCapMs = 0;            // tests shorten the time-out with it; 0 keeps it
};

// The command: refused with "Please wait for update to finish." while a pass runs; otherwise holds
// DialogOpen for its whole length, shows the wait cursor while the request runs (with the proxy
// settings of the moment), then the answer; on Yes opens the home page in the default browser
// ("Unable to open default browser." when that fails).
void RunUpgradeCheck(CEngineState& state, IToolsView& view, const std::string& versionString,
                     const CUpgradeOptions& options = CUpgradeOptions());
