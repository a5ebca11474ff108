// app/MainServices.h — IMainServices: the stores, the event log and the system probes the main
// window's logic works with. The program wires the real ones; tests use CFakeMainServices.
// UI thread, except WriteLog (any thread).
#pragma once
#include <cstdint>
#include <string>

#include "platform/ModuleVersion.h"

// Where the data came from and where it goes, for the start-up log.
struct CDataSource {
    std::string LoadDir;  // the folder LoadSettings read "Ulmeta.dat" from (empty: the current one)
    std::string SaveDir;  // the folder the saves and the logs go to
    bool Loaded = false;  // an "Ulmeta.dat" was read there
};

class IMainServices {
public:
    virtual ~IMainServices() = default;
    // One event-log message (gated by LogToFile). Any thread.
    virtual void WriteLog(const std::string& message) = 0;
    // Chooses the data folder and reads the settings and the accounts into the shared state,
    // over the defaults already there (a new installation is saved at once). Never fails:
    // problems leave defaults.
    virtual void LoadSettings() = 0;
    // Writes the shared settings and accounts; failures keep the old files and are silent.
    virtual void SaveSettings() = 0;
    // The path of today's event log ("View Today's Log"); the file need not exist yet.
    virtual std::string TodaysLogFile() = 0;
    // Where the last LoadSettings looked and whether it read a file.
    virtual CDataSource DataSource() const = 0;
    // The dial-up probe: 1 a connection is up, 0 none, negative the probe failed.
    virtual int GetDialUpState() = 0;
    // The product version of the program itself, and of a library as loaded in this process.
    virtual plat::CVersion ProductVersion() = 0;
    virtual plat::CVersion ModuleVersion(const std::string& moduleName) = 0;
};
