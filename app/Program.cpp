// app/Program.cpp — shared pieces of the program entries; RunPassThread runs on the worker.
#include "app/Program.h"

#include "engine/UpdateCycle.h"

const char* const kInstanceLockName = "ULMETA-{E79BC7E0-9A59-11d4-B63B-00A0CC3C055B}";

void RunPassThread(CPassContext& context) {
    try {
        RunCheckPass(context);
    } catch (...) {
        // Out of memory or worse: tell the log, and let the window become idle again.
        try {
            context.Host.WriteLog("The update ended unexpectedly.");
            context.Host.PostBeginEnd(kPassEnded);
        } catch (...) {
        }
    }
}
