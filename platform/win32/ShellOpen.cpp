// platform/win32/ShellOpen.cpp — "open" through the shell. UI thread.
#include "platform/ShellOpen.h"

#include <windows.h>
#include <shellapi.h>

namespace plat {

bool OpenWithSystem(WindowHandle owner, const std::string& file, const std::string& parameters) {
    const HINSTANCE result =
        ShellExecuteA(reinterpret_cast<HWND>(owner), "open", file.c_str(),
                      parameters.empty() ? nullptr : parameters.c_str(), nullptr, SW_SHOWNORMAL);
    // ShellExecuteA returns a value above 32 on success; 32 or less is an error code.
    return reinterpret_cast<INT_PTR>(result) > 32;
}

}  // namespace plat
