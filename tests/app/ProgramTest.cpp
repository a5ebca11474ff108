// tests/app/ProgramTest.cpp — the builder both program entries use: the version reaches the pass
// context before any pass, the window's passes run on that context and post through the given road.
// Test thread plus the pass's worker.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "app/Program.h"
#include "support/FakeMainView.h"
#include "support/ManualClock.h"
#include "support/MemorySettings.h"
#include "support/ScratchDir.h"

namespace {

struct CProgramRig {
    CScratchDir Dir;
    CManualClock Clock;
    CProgramBase Base{std::make_unique<CMemorySettings>(),
                      [this] { return CDataFolders{Dir.Path(), Dir.Path()}; }, Clock};
    CCallRecord Record;
    CFakeMainView View{Record};
    CFakeTray Tray{Record};
    CWorkerQueue Queue;
};

// Waits for the pass's end message, taking every message on the way.
std::vector<CWorkerMessage> TakeUntilPassEnds(CWorkerQueue& queue) {
    std::vector<CWorkerMessage> taken;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        while (std::unique_ptr<CWorkerMessage> message = queue.Take()) {
            taken.push_back(*message);
            if (message->Kind == EWorkerMessage::kBeginEnd && message->Edge == kPassEnded) return taken;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return taken;
}

TEST(Program, TheContextCarriesTheProductVersionBeforeAnyPass) {
    CProgramRig rig;
    CProgram program(rig.Base, rig.View, rig.Tray, rig.Queue, nullptr);
    const std::string version = rig.Base.Services.ProductVersion().Dotted();
    EXPECT_FALSE(version.empty());
    EXPECT_EQ(version, program.Context.VersionString);
    program.Start(CCommandLine());
    EXPECT_EQ(version, program.Presenter.VersionString());
    EXPECT_EQ(version, program.Context.VersionString);
#ifndef _WIN32
    // The native program's version is the one the build names.
    EXPECT_EQ(ULMETA_VERSION_TEXT, version);
#endif
}

TEST(Program, TheWindowsPassesRunOnTheContextAndPostThroughTheRoad) {
    CProgramRig rig;
    CProgram program(rig.Base, rig.View, rig.Tray, rig.Queue, nullptr);
    program.Start(CCommandLine());
    ASSERT_TRUE(program.Presenter.IsIdle());
    // An offline pass with no accounts: nothing leaves the machine.
    program.Presenter.OnSetOffline();
    const std::vector<CWorkerMessage> messages = TakeUntilPassEnds(rig.Queue);
    program.Passes.Join();
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(EWorkerMessage::kBeginEnd, messages.front().Kind);
    EXPECT_EQ(kPassBegun, messages.front().Edge);
    EXPECT_EQ(EWorkerMessage::kBeginEnd, messages.back().Kind);
    EXPECT_EQ(kPassEnded, messages.back().Edge);
    EXPECT_EQ(0, rig.Tray.State) << "the worker left the tray alone";
    for (const CWorkerMessage& message : messages) program.Presenter.OnWorkerMessage(message);
    EXPECT_TRUE(program.Presenter.IsIdle());
    // The summary reached the tray through the road: no account is up to date.
    EXPECT_EQ(kTrayNoneUpToDate, rig.Tray.State);
    EXPECT_EQ("Orvex Ulmeta. IP:0.0.0.0", rig.Tray.Tip);
}

}  // namespace
