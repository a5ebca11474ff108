// platform/posix/SettingsBackend.cpp — the system settings store on POSIX: a per-user file under
// the XDG configuration directory.
#include <cstdlib>
#include <memory>

#include "platform/FileSettings.h"
#include "platform/SettingsBackend.h"

namespace plat {

std::unique_ptr<ISettingsBackend> CreateSystemSettingsBackend() {
    std::string dir;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    if (xdg && xdg[0] == '/') {
        dir = std::string(xdg) + "/ulmeta/";
    } else if (home && home[0] == '/') {
        dir = std::string(home) + "/.config/ulmeta/";
    }
    // Without any home the store lives in the current directory rather than nowhere.
    return std::make_unique<CFileSettings>(dir + "settings");
}

}  // namespace plat
