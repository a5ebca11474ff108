// platform/win32/WindowMessages.cpp — registered messages and PostMessageA.
#include "platform/WindowMessages.h"

#include <windows.h>

namespace plat {

// Registering the same name always yields the same id system-wide; 0 means registration failed.
uint32_t RegisterNamedMessage(const char* name) { return RegisterWindowMessageA(name); }

bool PostWindowMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    // Queues the message without waiting for the window; false when posting fails.
    return PostMessageA(reinterpret_cast<HWND>(window), message, static_cast<WPARAM>(wParam),
                        static_cast<LPARAM>(lParam)) != 0;
}

}  // namespace plat
