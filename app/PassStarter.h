// app/PassStarter.h — IPassStarter: how the main window starts a check pass; CThreadPassStarter,
// the real one, runs the pass on a worker thread of its own. UI thread only.
#pragma once
#include <functional>
#include <thread>

class IPassStarter {
public:
    virtual ~IPassStarter() = default;
    // Starts one pass; the caller makes sure no other pass runs. Never waits for a running pass.
    // false when no pass could be started (no thread available); nothing runs then.
    virtual bool StartPass() = 0;
};

// Starts `body` on a new std::thread per pass. The thread of the previous pass has already posted
// its end message when the next pass starts, so joining it there costs nothing; Join() at the end
// of the program waits for the last one.
class CThreadPassStarter : public IPassStarter {
public:
    explicit CThreadPassStarter(std::function<void()> body) : Body(std::move(body)) {}
    ~CThreadPassStarter() override { Join(); }
    CThreadPassStarter(const CThreadPassStarter&) = delete;
    CThreadPassStarter& operator=(const CThreadPassStarter&) = delete;

    bool StartPass() override;
    void Join();

private:
    std::function<void()> Body;
    std::thread Worker;
};
