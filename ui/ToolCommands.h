// ui/ToolCommands.h — CToolCommands: the main window's last-response, export and upgrade
// commands, carried out on a tools view. Built by the program's entry and handed to CMainPresenter.
// UI thread only.
#pragma once
#include <string>

#include "app/ToolCommands.h"
#include "engine/EngineState.h"
#include "ui/ExportAccounts.h"
#include "ui/LastResponse.h"
#include "ui/ToolsView.h"
#include "ui/UpgradeCheck.h"

class CToolCommands : public IToolCommands {
public:
    CToolCommands(CEngineState& state, IToolsView& view) : State(state), View(view) {}

    // The dotted product version sent with the upgrade query; set once start-up has read it.
    void SetVersionString(const std::string& version) { Version = version; }

    void LastResponse() override { RunLastResponseCommand(State, View); }
    void ExportAccounts() override { RunExportCommand(State, View, Export); }
    void CheckUpgrade() override { RunUpgradeCheck(State, View, Version, Upgrade); }

    CExportOptions Export;    // the defaults are the program's own
    CUpgradeOptions Upgrade;

private:
    CEngineState& State;
    IToolsView& View;
    std::string Version = ULMETA_VERSION_TEXT;
};
