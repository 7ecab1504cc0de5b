/*
 * Drives tasks through completion sources, delays and engine routines, and checks when a waiter
 * resumes and how it ends. Completing a source settles its task at once but only queues the
 * waiting work, which runs at a later drain or frame, or is dropped by an engine reset. The tests
 * therefore start a waiter, check that it still waits, complete the source, advance the engine and
 * look again. The small coroutines at the top record their progress or hold a shared pointer, so a
 * test can see how far a frame got and whether it still exists.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/EngineLoop.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "foundation/tasks/Delay.h"
#include "foundation/tasks/Task.h"
#include "foundation/tasks/TaskCompletionSource.h"
#include "support/EngineFixture.h"

using namespace Talvane::Tasks;

namespace {

class TaskTest : public BillowTest::EngineFixture {};

// Awaits `inner` and adds one; records how far it got.
Task<int> AddOne(Task<int> inner, std::vector<std::string>* trace) {
    // Runs inside the call to AddOne() itself, so the trace holds "before" as soon as the task is
    // returned.
    trace->push_back("before");
    int value = co_await inner;
    // Reached only when `inner` gave a value. A faulted or canceled `inner` throws out of the
    // co_await, and the trace stays at one entry.
    trace->push_back("after");
    co_return value + 1;
}

// The unreachable co_return makes this function a coroutine. Without it the exception would leave
// the call directly instead of being stored in the returned task.
Task<void> Throws() {
    throw std::invalid_argument("no such kind");
    co_return;
}

// Keeps `held` in its frame while it awaits `inner`.
Task<int> HoldWhileAwaiting(std::shared_ptr<int> held, Task<int> inner) {
    // The frame owns its copy of `held` until it is destroyed, so a weak_ptr to the same int tells
    // whether the frame is gone.
    co_return co_await inner + *held;
}

// `seen` must outlive the routine. It is written only when the task yields a value; an error skips
// the assignment and leaves the old content.
Engine::Routine AwaitInRoutine(Task<int> task, std::optional<int>* seen) {
    *seen = co_await task;
}

}  // namespace

// However a completion source ends, the task's status says so and an awaiting task routine
// ends the same way, never before the main thread's queue is drained.
TEST_F(TaskTest, AwaitingTaskEndsAsItsCompletionSourceSays) {
    struct Case {
        const char* name;
        // Takes the optional by reference so that a case can destroy the source as well as
        // complete it.
        std::function<void(std::optional<TaskCompletionSource<int>>&)> complete;
        TaskStatus status;
        std::string awaitedError;  // empty: the awaiting task returns 41 + 1
    };
    const std::vector<Case> cases = {
        {"result", [](auto& s) { s->TrySetResult(41); }, TaskStatus::RanToCompletion, ""},
        {"exception", [](auto& s) { s->TrySetException(std::runtime_error("popup gone")); },
         TaskStatus::Faulted, "popup gone"},
        {"cancelled", [](auto& s) { s->TrySetCanceled(); }, TaskStatus::Canceled,
         "A task was canceled."},
        {"source dropped", [](auto& s) { s.reset(); }, TaskStatus::Faulted,
         AbandonedTaskException().what()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<TaskCompletionSource<int>> source;
        source.emplace();
        std::vector<std::string> trace;
        // Shares its state with the source, so it can still be asked for its status after the
        // source is gone.
        Task<int> inner = source->GetTask();
        Task<int> outer = AddOne(inner, &trace);
        EXPECT_EQ(trace, std::vector<std::string>{"before"});
        EXPECT_EQ(outer.Status(), TaskStatus::Running);
        // Reading a running task throws instead of blocking, which on the main thread would also
        // hold up the drain it waits for.
        EXPECT_THROW(outer.Result(), TaskNotCompletedException);

        c.complete(source);
        // The source's own task changes status within the completing call; only the resumption of
        // `outer` waits for the drain.
        EXPECT_EQ(inner.Status(), c.status);
        EXPECT_FALSE(outer.IsCompleted()) << "resumed inside the completing call";
        Engine::MainThreadQueue::Drain();
        ASSERT_TRUE(outer.IsCompleted());
        if (c.awaitedError.empty()) {
            EXPECT_EQ(outer.Result(), 42);
            EXPECT_EQ(trace.size(), 2u);
        } else {
            EXPECT_EQ(outer.Status(), c.status);
            EXPECT_EQ(outer.ErrorMessage(), c.awaitedError);
            EXPECT_ANY_THROW(outer.Result());
            EXPECT_EQ(trace.size(), 1u);
        }
    }
}

TEST_F(TaskTest, OnlyTheFirstCompletionCounts) {
    TaskCompletionSource<int> source;
    // The first call settles the task. Later attempts of any kind return false and change nothing,
    // so the result read at the end is 1, not 2.
    EXPECT_TRUE(source.TrySetResult(1));
    EXPECT_FALSE(source.TrySetResult(2));
    EXPECT_FALSE(source.TrySetException(std::runtime_error("late")));
    EXPECT_FALSE(source.TrySetCanceled());
    EXPECT_EQ(source.GetTask().Result(), 1);
}

TEST_F(TaskTest, ErrorEscapingATaskRoutineFaultsItWithThatError) {
    Task<void> task = Throws();
    // No drain is needed: the routine throws before any await, so its task is already faulted when
    // the call returns.
    ASSERT_TRUE(task.IsFaulted());
    // Result() throws the original exception type, not a wrapper around it.
    EXPECT_THROW(task.Result(), std::invalid_argument);
    EXPECT_EQ(task.ErrorMessage(), "no such kind");
}

TEST_F(TaskTest, CompletedTaskIsAwaitedWithoutSuspending) {
    std::vector<std::string> trace;
    // The awaited task is already complete, so AddOne() runs straight through to 1 + 1 = 2 and no
    // drain is called for.
    Task<int> outer = AddOne(Task<int>::FromResult(1), &trace);
    ASSERT_TRUE(outer.IsCompleted());
    EXPECT_EQ(outer.Result(), 2);
}

TEST_F(TaskTest, ContinuationOfTaskCompletedOnAWorkerRunsOnTheMainThreadAtTheDrain) {
    TaskCompletionSource<int> source;
    // Has no lock because both continuations run in the drain on this thread, not on the worker
    // that completes the task.
    std::vector<std::thread::id> ranOn;
    // Added before and after completion: both wait for the drain.
    source.GetTask().ContinueWith([&](const Task<int>& t) {
        ranOn.push_back(std::this_thread::get_id());
        EXPECT_EQ(t.Result(), 7);
    });
    // The lambda holds a copy of the source, and completing that copy completes the task of the
    // original. Joining makes sure the task is complete before the second continuation is added.
    std::thread([source] { source.TrySetResult(7); }).join();
    source.GetTask().ContinueWith(
        [&](const Task<int>&) { ranOn.push_back(std::this_thread::get_id()); });
    EXPECT_TRUE(ranOn.empty());
    Engine::MainThreadQueue::Drain();
    EXPECT_EQ(ranOn, (std::vector<std::thread::id>(2, std::this_thread::get_id())));
}

TEST_F(TaskTest, EngineRoutineAwaitsATaskAndResumesInAFrameAfterItCompleted) {
    TaskCompletionSource<int> source;
    std::optional<int> seen;
    Engine::RoutineHandle routine =
        Engine::Routines::Start(AwaitInRoutine(source.GetTask(), &seen));
    RunFrames(2);
    EXPECT_FALSE(seen);
    source.TrySetResult(5);
    RunFrames(1);
    EXPECT_EQ(seen, 5);
    EXPECT_EQ(routine.state(), Engine::RoutineState::Finished);

    // A fault ends the routine as failed, with the task's error.
    TaskCompletionSource<int> failing;
    // `seen` still holds 5 from the first routine, so it says nothing about this one; the state
    // and error of the handle do.
    Engine::RoutineHandle failed =
        Engine::Routines::Start(AwaitInRoutine(failing.GetTask(), &seen));
    failing.TrySetException(std::runtime_error("no answer"));
    RunFrames(1);
    EXPECT_EQ(failed.state(), Engine::RoutineState::Failed);
    EXPECT_EQ(failed.error(), "no answer");
}

TEST_F(TaskTest, DelayCompletesAfterItsTimeAndGameTimeHoldsAtTimeScaleZero) {
    Task<void> real = Delay(0.5f, TimeBase::Realtime);
    Task<void> game = Delay(0.5f, TimeBase::GameTime);
    // Set after both delays have started, so it must also affect a delay that is already waiting.
    Engine::Time::SetTimeScale(0.0f);
    RunFrames(29);  // 29/60 s
    EXPECT_FALSE(real.IsCompleted());
    // Makes 31 frames, about 0.517 s, which is past 0.5 s; the 29 frames before were about 0.483
    // s. Neither check sits on the exact 30-frame boundary.
    RunFrames(2);
    EXPECT_TRUE(real.IsCompletedSuccessfully());
    EXPECT_FALSE(game.IsCompleted());
    Engine::Time::SetTimeScale(1.0f);
    // The frames at scale zero added nothing to game time, so the game delay needs its full half
    // second now: 32/60 s is about 0.533 s.
    RunFrames(32);
    EXPECT_TRUE(game.IsCompletedSuccessfully());

    // The engine dropping its routines abandons a waiting delay instead of leaving it running.
    Task<void> dropped = Delay(10.0f);
    Engine::Routines::Reset();
    EXPECT_TRUE(dropped.IsFaulted());
}

// An engine reset drops the resumption of a routine whose task completed (or was given up):
// that frame goes with it, then the frames awaiting it, each task faulted as abandoned; their
// locals are released instead of kept by frames nothing can resume.
TEST_F(TaskTest, ResetDestroysTheTaskRoutinesWhoseResumptionItDrops) {
    const std::vector<
        std::pair<const char*, std::function<void(std::optional<TaskCompletionSource<int>>&)>>>
        cases = {
            {"completed", [](auto& s) { s->TrySetResult(1); }},
            {"source dropped", [](auto& s) { s.reset(); }},
        };
    for (const auto& [name, complete] : cases) {
        SCOPED_TRACE(name);
        std::optional<TaskCompletionSource<int>> source;
        source.emplace();
        auto held = std::make_shared<int>(1);
        std::weak_ptr<int> watch = held;
        Task<int> inner = HoldWhileAwaiting(held, source->GetTask());
        // Moving the test's own pointer away leaves the two frames as the only owners. If the test
        // kept a reference, `watch` could not expire.
        Task<int> outer = HoldWhileAwaiting(std::move(held), inner);
        // There is no drain after this, so the resumption is still queued when the reset comes.
        complete(source);
        Engine::EngineLoop::Reset();
        EXPECT_TRUE(watch.expired()) << "a frame outlived the reset";
        // Both tasks are abandoned even in the "completed" case: the source's value was set, but
        // no frame resumed to use it.
        for (const Task<int>* task : {&inner, &outer}) {
            ASSERT_TRUE(task->IsFaulted());
            EXPECT_EQ(task->ErrorMessage(), AbandonedTaskException().what());
        }
        EXPECT_EQ(Engine::MainThreadQueue::Pending(), 0u);
    }
}

TEST_F(TaskTest, EmptyTaskRefusesToBeRead) {
    Task<int> empty;
    EXPECT_FALSE(empty.IsValid());
    EXPECT_THROW(empty.Result(), EmptyTaskException);
    std::vector<std::string> trace;
    // Awaiting the empty task throws inside the AddOne() frame, so the error lands in the returned
    // task and not in the caller.
    EXPECT_TRUE(AddOne(empty, &trace).IsFaulted());
}
