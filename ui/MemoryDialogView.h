// ui/MemoryDialogView.h — CMemoryDialogView: an IDialogView without a window. Controls are values
// in memory; messages, focus moves and cursor changes are recorded. The native setup commands
// fill it as a user fills the dialog, and the tests use it as their fake view. One thread.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "ui/DialogView.h"

class CMemoryDialogView : public IDialogView {
public:
    struct CMessage {
        std::string Text;
        EDialogMessage Kind;
        int FocusAfter;  // the control that had the focus when the box was shown (0: none)
    };
    struct CList {
        std::vector<std::string> Items;
        int Selected = -1;
        bool DroppedDown = false;
    };

    void SetCaption(const std::string& text) override { Caption = text; }
    void SetText(int control, const std::string& text) override {
        Texts[control] = text;
    }
    std::string GetText(int control) override {
        const auto found = Texts.find(control);
        return found == Texts.end() ? std::string() : found->second;
    }
    void SetLimit(int control, int characters) override { Limits[control] = characters; }
    void SetCheck(int control, bool checked) override { Checks[control] = checked; }
    bool GetCheck(int control) override {
        const auto found = Checks.find(control);
        return found != Checks.end() && found->second;
    }
    void Enable(int control, bool enabled) override { Enabled[control] = enabled; }
    void Show(int control, bool shown) override { Shown[control] = shown; }
    void SetLabel(int control, const std::string& text) override { Labels[control] = text; }
    void Focus(int control) override { Focused = control; }
    void ClearList(int control) override { Lists[control] = CList(); }
    void AddListItem(int control, const std::string& text) override { Lists[control].Items.push_back(text); }
    void SelectListItem(int control, int index) override {
        CList& list = Lists[control];
        list.Selected = (index >= 0 && index < static_cast<int>(list.Items.size())) ? index : -1;
    }
    int GetListSelection(int control) override {
        const auto found = Lists.find(control);
        return found == Lists.end() ? -1 : found->second.Selected;
    }
    void DropDownList(int control) override { Lists[control].DroppedDown = true; }
    void ShowMessage(const std::string& text, EDialogMessage kind) override {
        Messages.push_back({text, kind, Focused});
    }
    void SetWaitCursor(bool on) override {
        WaitCursor = on;
        CursorChanges.push_back(on);
    }

    // Helpers for the one who plays the user.
    bool IsEnabled(int control) const {
        const auto found = Enabled.find(control);
        return found == Enabled.end() || found->second;  // controls start enabled, as in a template
    }
    bool IsShown(int control) const {
        const auto found = Shown.find(control);
        return found == Shown.end() || found->second;  // as in a template: visible until hidden
    }
    // The label set for a control; empty when none was set.
    std::string Label(int control) const {
        const auto found = Labels.find(control);
        return found == Labels.end() ? std::string() : found->second;
    }
    const CList& List(int control) { return Lists[control]; }
    int Limit(int control) const {
        const auto found = Limits.find(control);
        return found == Limits.end() ? -1 : found->second;
    }
    // Text typed by the user: cut at the edit's limit as a real edit would.
    void Type(int control, const std::string& text) {
        const int limit = Limit(control);
        Texts[control] = (limit >= 0 && static_cast<int>(text.size()) > limit) ? text.substr(0, limit) : text;
    }
    std::vector<std::string> MessageTexts() const {
        std::vector<std::string> texts;
        for (const CMessage& message : Messages) texts.push_back(message.Text);
        return texts;
    }

    std::string Caption;
    std::map<int, std::string> Texts;
    std::map<int, int> Limits;
    std::map<int, bool> Checks;
    std::map<int, bool> Enabled;
    std::map<int, bool> Shown;
    std::map<int, std::string> Labels;
    std::map<int, CList> Lists;
    int Focused = 0;
    std::vector<CMessage> Messages;
    bool WaitCursor = false;
    std::vector<bool> CursorChanges;
};
