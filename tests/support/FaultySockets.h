// tests/support/FaultySockets.h — CFaultySockets: a forwarding socket layer in which a chosen call
// fails with a chosen error number. For the failures a real socket will not produce on demand
// (no socket, refused options, bind, select). Thread-safe.
#pragma once
#include <map>
#include <mutex>

#include "support/ForwardingSockets.h"

class CFaultySockets : public CForwardingSockets {
public:
    explicit CFaultySockets(plat::ISocketApi& inner = plat::SystemSockets()) : CForwardingSockets(inner) {}

    // The nth call (from 1) of that kind, and every later one when `sticky`, fails; LastError
    // then reports error.
    void Fail(ESocketCall call, int error, int nth = 1, bool sticky = true);
    // How often a call of that kind was made.
    int Calls(ESocketCall call) const;

    int LastError() override;

protected:
    // Counts the call; true when it is to fail (its error is then what LastError says).
    bool Refuses(ESocketCall call) override;

private:
    struct CFault {
        int Error = 0;
        int Nth = 1;
        bool Sticky = true;
    };

    mutable std::mutex Mutex;
    std::map<ESocketCall, CFault> Faults;  // guarded by Mutex
    std::map<ESocketCall, int> Counts;     // guarded by Mutex
    bool LastInjected = false;             // guarded by Mutex
    int LastInjectedError = 0;             // guarded by Mutex
};
