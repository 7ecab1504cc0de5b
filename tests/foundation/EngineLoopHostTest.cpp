/*
 * Runs the engine loop frame by frame and checks what the registered host service hands on from
 * it: update events, work posted from another thread, pause, focus and quit, timed calls and
 * routines. The fixture cuts the service table down to the host and the activity service and
 * starts Core with it on a fresh engine. Callbacks then write to a journal, a counter or flags
 * while RunFrames moves the loop on, and the tests compare those with the expected order. Nothing
 * moves between two RunFrames calls except the signals a test sends itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/core/EngineLoop.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "foundation/core/Core.h"
#include "foundation/core/ServiceRegistry.h"
#include "foundation/host/EngineLoopHostService.h"
#include "foundation/host/IActivityService.h"
#include "foundation/utility/ThreadUtility.h"
#include "support/EngineFixture.h"
#include "support/EventWatcher.h"

using Talvane::EngineLoopHostService;
using Talvane::Utility::ThreadUtility;

namespace {

// The registry's host and activity services, started through Core on a fresh engine.
class EngineLoopHost : public BillowTest::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        ThreadUtility::ResetForTesting();
        // Set after the reset, which would drop it, and before Core starts, so that services
        // already find this thread marked as the main one.
        ThreadUtility::SetMainThreadId();
        std::vector<Talvane::Initialization::ServiceInfo> table;
        for (auto& s : Talvane::Initialization::ServiceRegistry::Services())
            if (s.name == EngineLoopHostService::FullName || s.name == "Talvane.ActivityService")
                table.push_back(s);
        Core::ResetForTesting(table);
        Core::Initialize();
        host = Core::GetService<EngineLoopHostService>();
        // A fatal failure in SetUp keeps the test body from running, so the bodies may use host
        // without a check.
        ASSERT_NE(host, nullptr);
        ASSERT_TRUE(Core::IsInitialized());
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the services go while the engine they hang on is still there.
        Core::ResetForTesting();
        ThreadUtility::ResetForTesting();
        EngineFixture::TearDown();
    }
    EngineLoopHostService* host = nullptr;
    std::vector<std::string> journal;
};

TEST_F(EngineLoopHost, UpdateThenWorkFromOtherThreadsThenLateUpdate) {
    Engine::ScopedConnection u = host->Updated().Add([&] { journal.push_back("update"); });
    Engine::ScopedConnection l = host->LateUpdated().Add([&] { journal.push_back("late"); });
    std::thread worker([&] {
        ThreadUtility::ExecuteOnMainThread([&] { journal.push_back("posted 1"); });
        ThreadUtility::ExecuteOnMainThread([&] { journal.push_back("posted 2"); });
    });
    // Joining first makes sure that both posts are queued before the frame starts and that the
    // empty journal below is no accident of timing.
    worker.join();
    EXPECT_TRUE(journal.empty());  // nothing runs before the frame
    RunFrames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"update", "posted 1", "posted 2", "late"}));
    EXPECT_TRUE(ThreadUtility::WasDispatched());
}

TEST_F(EngineLoopHost, PauseFocusAndQuitAreRelayedAndFollowedByTheActivityService) {
    auto* activity = Core::Activity();
    ASSERT_NE(activity, nullptr);
    BillowTest::EventWatcher paused(host->ApplicationPaused());
    BillowTest::EventWatcher focused(host->ApplicationFocused());
    BillowTest::EventWatcher quitting(host->ApplicationQuitting());
    BillowTest::EventWatcher active(activity->ActivityChanged());
    RunFrames(1);
    EXPECT_TRUE(activity->IsActive());
    Engine::EngineLoop::SendApplicationFocus(false);
    Engine::EngineLoop::SendApplicationPause(true);  // already inactive: no second change
    Engine::EngineLoop::SendApplicationFocus(true);
    EXPECT_FALSE(activity->IsActive());  // still paused
    Engine::EngineLoop::SendApplicationPause(false);
    Engine::EngineLoop::SendApplicationQuit();
    EXPECT_EQ(paused.Values(), (std::vector<bool>{true, false}));
    EXPECT_EQ(focused.Values(), (std::vector<bool>{false, true}));
    // Four relayed signals give two changes: inactive at the loss of focus, and active again only
    // when focus is back and the pause is over too.
    EXPECT_EQ(active.Values(), (std::vector<bool>{false, true}));
    EXPECT_TRUE(quitting.FiredOnceWith());
}

TEST_F(EngineLoopHost, TimedCallsCountGameOrRealTimeAndCanBeCancelled) {
    Engine::Time::SetTimeScale(0.0f);  // game time stands still, real time goes on
    bool game = false, real = false, cancelled = false;
    host->CallAfter(0.1f, [&] { game = true; });
    host->CallAfter(
        0.1f, [&] { real = true; }, true);
    // Due earlier than the real-time call above, so once that one has fired, this flag staying
    // false proves the cancellation and not too short a wait.
    auto handle = host->CallAfter(
        0.05f, [&] { cancelled = true; }, true);
    host->CancelCall(handle);
    // Three frames must stay below 0.1 s and thirteen must reach it, so these counts depend on the
    // frame step of the fixture.
    RunFrames(3);
    EXPECT_FALSE(real);
    RunFrames(10);
    EXPECT_TRUE(real);
    EXPECT_FALSE(game);
    EXPECT_FALSE(cancelled);
    Engine::Time::SetTimeScale(1.0f);
    RunFrames(10);
    EXPECT_TRUE(game);
}

// The journal is held by reference across the waits, so it must outlive the routine. With frames =
// 2 it writes two steps and ends only after the second wait.
Engine::Routine Steps(std::vector<std::string>& journal, int frames) {
    for (int i = 0; i < frames; ++i) {
        journal.push_back("step");
        co_await Engine::Wait::NextFrame();
    }
}

TEST_F(EngineLoopHost, RoutinesRunOnTheHostAndReportCompletionOnlyWhenTheyFinish) {
    std::vector<std::string> stopped;
    auto finished = host->StartRoutine(Steps(journal, 2), [&] { journal.push_back("done"); });
    auto aborted = host->StartRoutine(Steps(stopped, 5), [&] { stopped.push_back("done"); });
    RunFrames(1);
    host->StopRoutine(aborted);
    RunFrames(4);
    EXPECT_EQ(journal, (std::vector<std::string>{"step", "step", "done"}));
    EXPECT_EQ(finished.state(), Engine::RoutineState::Finished);
    EXPECT_EQ(aborted.state(), Engine::RoutineState::Aborted);
    // How many steps ran before the stop is left open; what counts is that the completion callback
    // stayed silent.
    EXPECT_EQ(std::count(stopped.begin(), stopped.end(), "done"), 0);
}

TEST_F(EngineLoopHost, TearDownRemovesTheHostObjectAndItsEvents) {
    int updates = 0;
    Engine::ScopedConnection u = host->Updated().Add([&] { ++updates; });
    RunFrames(1);
    ASSERT_EQ(updates, 1);
    // The service object has to survive this call, because host is used again below, when its
    // Behaviour is already null.
    Core::Deinitialize();
    RunFrames(2);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(host->Behaviour(), nullptr);
}

}  // namespace
