// app/PassStarter.cpp — the worker thread of a check pass; UI thread only.
#include "app/PassStarter.h"

#include <system_error>

bool CThreadPassStarter::StartPass() {
    // The window starts a pass only when the previous one has posted its end, which is the last
    // thing its thread does, so this join returns at once.
    Join();
    try {
        Worker = std::thread(Body);
    } catch (const std::system_error&) {
        return false;  // the system has no thread to give; the window stays idle
    }
    return true;
}

void CThreadPassStarter::Join() {
    if (Worker.joinable()) Worker.join();
}
