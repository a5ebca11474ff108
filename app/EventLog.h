// app/EventLog.h — CEventLog: the day's event log, one file per local day in the data folder.
// Any thread: the UI thread and the worker write at any time; one mutex serialises the lines.
#pragma once
#include <atomic>
#include <mutex>
#include <string>

#include "platform/Clock.h"

class CEventLog {
public:
    // folder: where the files go (trailing separator kept; empty: the current directory).
    explicit CEventLog(std::string folder, const plat::IClock& clock = plat::SystemClock());

    // Lines are written only while this is set; the owner mirrors Settings' LogToFile into it.
    std::atomic<bool> LogToFile{true};

    // Appends "%I:%M:%S %p" + ":\t" + message + "\n" to the file of the current local day, opened
    // and closed for this one line; every "\n" is "\r\n" on disk on Windows. A file that cannot be
    // opened or written loses the line silently.
    void WriteLog(std::string message);

    // folder + "Ulmeta_%Y%m%d.log" for the local day of when (for "View Today's Log").
    std::string FileFor(int64_t when) const;
    std::string TodaysFile() const { return FileFor(Clock.Now()); }

    void SetFolder(std::string folder);
    std::string Folder() const;

private:
    const plat::IClock& Clock;
    mutable std::mutex Mutex;  // guards FolderPath and orders the lines of both threads
    std::string FolderPath;
};
