// platform/FileSettings.h — CFileSettings: ISettingsBackend over a small text file, one
// "name=value" per line, values escaped so that every byte but zero survives. Any thread: one
// mutex per object serialises its reads, writes and batches.
#pragma once
#include <cstddef>
#include <map>
#include <mutex>
#include <string>

#include "platform/SettingsBackend.h"

namespace plat {

class CFileSettings : public ISettingsBackend {
public:
    // path: the file; its directory is created on the first write.
    explicit CFileSettings(std::string path);
    bool Read(const std::string& name, std::string& value) override;
    // Rewrites the whole file through a temporary file and one replace, so a crash leaves either
    // the old or the new file; inside a batch the file is rewritten once, at its end. A file that
    // would come out the same as it is is not written at all.
    void Write(const std::string& name, const std::string& value) override;
    // Within a batch the file is read once and the values are kept in memory; any thread's
    // writes meanwhile join the batch.
    void BeginBatch() override;
    void EndBatch() override;
    // The secret lives in its own owner-only file beside the settings file: "<path>-<name>".
    bool ReadSecret(const std::string& name, std::string& secret) override;
    bool WriteSecret(const std::string& name, const std::string& secret) override;

    // How many times this object has replaced the file (for tests of the batching).
    size_t FileWrites() const;

    // The escaping of a value on its line, and its reverse (exposed for tests).
    static std::string Escape(const std::string& value);
    static std::string Unescape(const std::string& text);

private:
    using CValues = std::map<std::string, std::string>;
    // Writes values as the file unless current, the file's bytes as last read, says exactly
    // that already. Mutex held.
    void StoreLocked(const CValues& values, const std::string& current);

    std::string Path;
    mutable std::mutex Mutex;
    int BatchDepth = 0;
    CValues BatchValues;     // the file's values and the batch's writes, while a batch is open
    std::string BatchBytes;  // the file as the batch found it
    bool BatchReadable = false;
    bool BatchDirty = false;
    size_t Writes = 0;
};

}  // namespace plat
