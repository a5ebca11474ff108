// platform/WindowMessages.h — registered window messages and non-blocking posts to a window.
// Any thread. Where the system has no window messages (POSIX) nothing can be registered or
// posted: the native program carries the worker's messages through a queue instead.
#pragma once
#include <cstdint>

namespace plat {

using WindowHandle = std::intptr_t;  // an HWND on Windows

// RegisterWindowMessageA: the same number for the same name in every process; 0 on failure or
// where there are no window messages.
uint32_t RegisterNamedMessage(const char* name);

// PostMessageA; never waits for the receiving thread. False when the window is gone or its
// queue is full (the caller still owns whatever lParam points to).
bool PostWindowMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

}  // namespace plat
