// platform/SingleInstance.h — one running copy per user: a named lock held for the life of the
// process, and the road to the running copy's window. UI thread.
#pragma once
#include <cstdint>
#include <string>

namespace plat {

class CInstanceLock {
public:
    CInstanceLock() = default;
    ~CInstanceLock();  // releases the lock (the process normally keeps it until it ends)
    CInstanceLock(const CInstanceLock&) = delete;
    CInstanceLock& operator=(const CInstanceLock&) = delete;

    // Takes the lock called `name`; true when no other holder exists. Windows: a named mutex
    // created without initial ownership; it already existing or access being denied means another
    // copy runs. Any other failure to create it (the name taken by another kind of object, no
    // resources) is no sign of another copy: Acquire answers true, holds nothing, and Problem()
    // tells what happened so the caller can log it. POSIX: an exclusive flock on a file; `name` is a path when it holds a "/", else a
    // file "<name>.lock" in the user's runtime folder ($XDG_RUNTIME_DIR, else the user's data folder).
    // A lock that cannot be created at all (no such folder) counts as taken, so no copy runs twice.
    bool Acquire(const std::string& name);
    // Empty, or the reason the lock could not be created although Acquire answered true.
    const std::string& Problem() const { return ProblemText; }
    // The file the POSIX lock uses for `name`; empty on Windows.
    static std::string LockPath(const std::string& name);

private:
    std::intptr_t Handle = 0;
    bool Held = false;
    std::string ProblemText;
};

// Asks every top-level window `message` (both arguments 0; blocking, skipping hung windows, 200 ms
// each); the first one answering with the message's own number is the running copy's window: it is
// shown in its normal state, brought to the top and made the foreground window. true when found.
// POSIX: there is no window to raise; false.
bool RaiseRunningCopy(unsigned message);

}  // namespace plat
