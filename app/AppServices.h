// app/AppServices.h — CAppServices: the program's real IMainServices: the event log, the settings
// store and accounts file in the chosen data folders, and the system probes. UI thread, except
// WriteLog (any thread).
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "app/AccountsFile.h"
#include "app/DataFolder.h"
#include "app/EventLog.h"
#include "app/MainServices.h"
#include "app/SettingsStore.h"
#include "engine/EngineState.h"
#include "platform/Clock.h"
#include "platform/LogonStart.h"

class CAppServices : public IMainServices {
public:
    // chooseFolders: where the data lives (SystemDataFolders for the program; tests give a
    // folder of their own). The log writes to the current directory until LoadSettings chose.
    CAppServices(CEngineState& state, CSettingsStore& store, CEventLog& log, const plat::IClock& clock,
                 std::function<CDataFolders()> chooseFolders = SystemDataFolders);

    void WriteLog(const std::string& message) override;
    void LoadSettings() override;
    void SaveSettings() override;
    std::string TodaysLogFile() override;
    CDataSource DataSource() const override;
    int GetDialUpState() override;
    plat::CVersion ProductVersion() override;
    plat::CVersion ModuleVersion(const std::string& moduleName) override;

    // The folders chosen by LoadSettings (empty before).
    CDataFolders Folders() const;

    // The logon entry kept in line with "RunAtLogon" after every load and save, starting the
    // program at programPath; nullptr (the default) keeps none. The entry must outlive this.
    void UseLogonStart(plat::ILogonStart* entry, std::string programPath);

private:
    CEngineState& State;
    CSettingsStore& Store;
    CEventLog& Log;
    const plat::IClock& Clock;
    std::function<CDataFolders()> ChooseFolders;
    std::unique_ptr<CAccountsFile> File;
    plat::ILogonStart* LogonStart = nullptr;
    std::string ProgramPath;

    void ApplyLogonStart(const CSettings& settings);
};
