// ui/LastResponse.cpp — the Last Response command; UI thread only.
#include "ui/LastResponse.h"

#include <algorithm>
#include <mutex>

#include "app/MainPresenter.h"  // kWaitForUpdateText, kSelectAccountText

const char* const kLastResponseCaption = "Last service response";

std::string WithCrLfLineEnds(const std::string& text) {
    std::string out;
    // The extra sixteenth is room for CRs added in front of bare LFs, so most replies need no
    // reallocation.
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            // A CR followed by an LF becomes a single CR LF. For example, "a\r\nb\rc\nd" becomes
            // "a\r\nb\r\nc\r\nd".
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += "\r\n";
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

CLastResponseTexts LastResponseTexts(const CServiceTable& table, const CAccount& account) {
    CLastResponseTexts texts;
    texts.Caption = kLastResponseCaption;
    texts.Label = "Last service HTTP response for " + FullHostName(table, account) + ":";
    const std::string& reply = account.LastResponse;
    // The account keeps only the head of a long reply; its size tells how long the reply was.
    const size_t whole = std::max(reply.size(), account.LastResponseSize);
    // Example: with LastResponseSize at kShownReplyLimit + 500, the head is shown and the note
    // reads "goes on for 500 more bytes".
    if (whole <= kShownReplyLimit) {
        texts.Body = WithCrLfLineEnds(reply);
    } else {
        texts.Body = WithCrLfLineEnds(reply.substr(0, kShownReplyLimit)) + "\r\n\r\n(The reply goes on for " +
                     std::to_string(whole - kShownReplyLimit) + " more bytes, not shown here.)";
    }
    return texts;
}

void RunLastResponseCommand(CEngineState& state, IToolsView& view) {
    if (!state.Idle) {
        view.ShowMessage(kWaitForUpdateText, EMessageKind::kInformation);
        return;
    }
    // DialogOpen is held from here until the end on both paths, the window and the message alike.
    state.DialogOpen = true;
    const int row = view.SelectedRow();
    bool found = false;
    CAccount account;
    {
        std::lock_guard<std::mutex> lock(state.Mutex);
        // A row of -1 (no selection) or an index past the end of the list leads to the
        // select-an-account message.
        if (row >= 0 && static_cast<size_t>(row) < state.Accounts.size()) {
            account = state.Accounts[static_cast<size_t>(row)];
            found = true;
        }
    }
    if (found)
        view.RunLastResponse(LastResponseTexts(state.ServiceTable, account));
    else
        view.ShowMessage(kSelectAccountText, EMessageKind::kExclamation);
    state.DialogOpen = false;
}
