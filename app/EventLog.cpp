// app/EventLog.cpp — the event log. The lock covers the stamp, the open, the write and the
// close, so lines of the two threads neither interleave nor appear out of time order.
#include "app/EventLog.h"

#include "platform/Files.h"

CEventLog::CEventLog(std::string folder, const plat::IClock& clock)
    : Clock(clock), FolderPath(std::move(folder)) {}

void CEventLog::WriteLog(std::string message) {
    if (!LogToFile.load()) return;
    std::lock_guard<std::mutex> lock(Mutex);
    const int64_t now = Clock.Now();
    const std::string stamp = plat::FormatLocalTime("%I:%M:%S %p", now);
    const std::string path = FolderPath + plat::FormatLocalTime("Ulmeta_%Y%m%d.log", now);
    plat::AppendText(path, stamp + ":\t" + message + "\n");
}

std::string CEventLog::FileFor(int64_t when) const {
    std::lock_guard<std::mutex> lock(Mutex);
    return FolderPath + plat::FormatLocalTime("Ulmeta_%Y%m%d.log", when);
}

void CEventLog::SetFolder(std::string folder) {
    std::lock_guard<std::mutex> lock(Mutex);
    FolderPath = std::move(folder);
}

std::string CEventLog::Folder() const {
    std::lock_guard<std::mutex> lock(Mutex);
    return FolderPath;
}
