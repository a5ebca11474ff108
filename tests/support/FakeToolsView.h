// tests/support/FakeToolsView.h — CFakeToolsView: records every call of the tools commands in
// order, with whether DialogOpen was raised at that moment, and answers with prepared values.
// Test thread only.
#pragma once
#include <string>
#include <vector>

#include "engine/EngineState.h"
#include "ui/ToolsView.h"

class CFakeToolsView : public IToolsView {
public:
    explicit CFakeToolsView(const CEngineState& state) : State(state) {}

    int SelectedRow() override {
        Add("select");
        return Selected;
    }
    void ShowMessage(const std::string& text, EMessageKind kind) override {
        Messages.push_back({text, kind});
        Add(std::string("message ") + KindName(kind) + " " + text);
    }
    bool AskYesNo(const std::string& text) override {
        Questions.push_back(text);
        Add("ask " + text);
        return YesAnswer;
    }
    bool OpenWithShell(const std::string& file, const std::string& parameters) override {
        Opened.push_back({file, parameters});
        Add("open " + file + (parameters.empty() ? "" : " " + parameters));
        return OpenAnswer;
    }
    void SetWaitCursor(bool on) override { Add(on ? "cursor wait" : "cursor normal"); }
    void RunLastResponse(const CLastResponseTexts& texts) override {
        Windows.push_back(texts);
        Add("window");
    }

    static const char* KindName(EMessageKind kind) {
        switch (kind) {
        case EMessageKind::kPlain: return "plain";
        case EMessageKind::kInformation: return "information";
        case EMessageKind::kExclamation: return "exclamation";
        }
        return "?";
    }

    struct CMessage {
        std::string Text;
        EMessageKind Kind;
    };
    struct COpen {
        std::string File, Parameters;
    };

    // The calls in order, e.g. "message exclamation Unable to open ...".
    std::vector<std::string> Calls;
    // For each call, whether DialogOpen was raised while it ran.
    std::vector<bool> DialogOpenDuring;
    std::vector<CMessage> Messages;
    std::vector<std::string> Questions;
    std::vector<COpen> Opened;
    std::vector<CLastResponseTexts> Windows;

    int Selected = -1;
    bool YesAnswer = false;
    bool OpenAnswer = true;

private:
    void Add(const std::string& call) {
        Calls.push_back(call);
        DialogOpenDuring.push_back(State.DialogOpen);
    }
    const CEngineState& State;
};
