// platform/FileSettings.h — CFileSettings: ISettingsBackend over a small text file, one
// "name=value" per line, values escaped so that every byte but zero survives. Any thread: one
// mutex per object serialises its reads and writes.
#pragma once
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
    // the old or the new file.
    void Write(const std::string& name, const std::string& value) override;

    // The escaping of a value on its line, and its reverse (exposed for tests).
    static std::string Escape(const std::string& value);
    static std::string Unescape(const std::string& text);

private:
    std::string Path;
    std::mutex Mutex;
};

}  // namespace plat
