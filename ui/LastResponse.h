// ui/LastResponse.h — the Last Response command: the whole reply of an account's last update
// request, shown read-only for the account selected in the list. UI thread only.
#pragma once
#include <string>

#include "engine/Account.h"
#include "engine/EngineState.h"
#include "engine/ServiceTable.h"
#include "ui/ToolsView.h"

extern const char* const kLastResponseCaption;  // "Last service response"
extern const char* const kSelectAccountText;    // "Select an account from the list and try again." (app/MainPresenter.cpp)

// The text with every line end (CR LF, a bare LF, a bare CR) written as one CR LF, so that a
// multi-line edit box shows each of them as exactly one line break.
std::string WithCrLfLineEnds(const std::string& text);

// The most of a reply the window shows: a multi-line edit box slows down badly with megabytes of
// text (a reply may be as long as the HTTP client's bound), and no provider's answer comes near it.
// It is all an account keeps of its reply.
constexpr size_t kShownReplyLimit = kKeptReplyLimit;

// Caption, label ("Last service HTTP response for " + full host name + ":") and body (the
// account's LastResponse with CR LF line ends) of the window for one account. A reply longer than
// kShownReplyLimit bytes (by LastResponseSize, or the text itself when that is smaller) is shown
// up to there, followed by a line that tells how many bytes are left out.
CLastResponseTexts LastResponseTexts(const CServiceTable& table, const CAccount& account);

// The command: refused with "Please wait for update to finish." while a pass runs; otherwise
// holds DialogOpen while it asks for a selection or shows the window for a copy of the selected
// account, taken under the state's lock.
void RunLastResponseCommand(CEngineState& state, IToolsView& view);
