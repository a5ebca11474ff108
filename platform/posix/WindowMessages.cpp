// platform/posix/WindowMessages.cpp — no window messages on POSIX: nothing is registered and
// every post fails, so a sender keeps (and frees) its payload. The native program uses the
// worker queue instead.
#include "platform/WindowMessages.h"

namespace plat {

uint32_t RegisterNamedMessage(const char*) { return 0; }

bool PostWindowMessage(WindowHandle, uint32_t, uintptr_t, intptr_t) { return false; }

}  // namespace plat
