// app/Program.h — names and pieces both program entries (Windows and native) share.
#pragma once
#include <string>

#include "engine/PassContext.h"

// The single-instance mutex of the Windows program.
extern const char* const kInstanceLockName;  // "ULMETA-{E79BC7E0-9A59-11d4-B63B-00A0CC3C055B}"

// The body of a pass's worker thread: RunCheckPass with the door every thread entry has: nothing
// escapes it, and a pass that fails before its end message still ends.
void RunPassThread(CPassContext& context);
