/*
 * Checks how coroutines run on the frame loop. StartCoroutine executes the body at once up to the
 * first wait that is not yet satisfied; later steps run inside RunFrames, at the point in the
 * frame that the awaited thing calls for. A routine belongs to the behaviour that started it:
 * destroying or deactivating the owner aborts it, as does stopping it through its handle, and its
 * locals are destroyed with it. The handle stays usable afterwards and tells whether the routine
 * finished, failed or was aborted. Routines report through pointers to locals of the test, which
 * must outlive them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/EngineSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "support/EngineFixture.h"

using namespace Engine;

namespace {

class Host : public Behaviour {};

// Counts frames until a routine that waits on one awaitable resumes.
struct AwaitCase {
    const char* name;
    float timeScale;
    // A factory, because the awaiter is moved into the routine and could not be taken out of the
    // const table of cases.
    std::function<Wait::detail_::Awaiter()> make;
    int expectedFrames;  // frames run before the routine has resumed; -1: not within 120
};

class RoutineTest : public BillowTest::EngineFixture {
protected:
    // Created on first use. A test that resets the loop must also clear host_, or the pointer from
    // the previous scene would be handed out again.
    Host* host() {
        if (!host_) host_ = GameObject::Create("Host")->AddComponent<Host>();
        return host_;
    }
    Host* host_ = nullptr;
};

// The awaiter is taken by value so that it lives in the coroutine's frame; a reference to the
// caller's temporary would dangle after the first suspension.
Routine WaitOnce(Wait::detail_::Awaiter a, bool* done) {
    co_await std::move(a);
    *done = true;
}

TEST_F(RoutineTest, AwaitablesResumeAtTheRightFrame) {
    const std::vector<AwaitCase> cases = {
        {"next frame", 1.0f, [] { return Wait::NextFrame(); }, 1},
        // 0.09 s lies between frames (5.4 frames of 1/60 s), so rounding cannot move the
        // answer: the routine resumes in the first frame that reaches it, the sixth; at half
        // speed 10.8 frames, so the eleventh.
        {"game seconds", 1.0f, [] { return Wait::Seconds(0.09f); }, 6},
        {"game seconds, half speed", 0.5f, [] { return Wait::Seconds(0.09f); }, 11},
        {"game seconds, paused", 0.0f, [] { return Wait::Seconds(0.09f); }, -1},
        {"real seconds, paused", 0.0f, [] { return Wait::SecondsRealtime(0.09f); }, 6},
        {"end of frame", 1.0f, [] { return Wait::EndOfFrame(); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineLoop::Reset();
        SceneManager::CreateScene("Test");
        host_ = nullptr;
        Time::SetTimeScale(c.timeScale);
        bool done = false;
        RoutineHandle h = host()->StartCoroutine(WaitOnce(c.make(), &done));
        EXPECT_FALSE(done);
        int frames = 0;
        // The limit ends the paused case, in which game time stands still and 0.09 s is never
        // reached.
        while (!done && frames < 120) {
            RunFrames(1);
            ++frames;
        }
        if (c.expectedFrames < 0) {
            EXPECT_FALSE(done);
            EXPECT_TRUE(h.IsRunning());
        } else {
            EXPECT_TRUE(done);
            EXPECT_EQ(frames, c.expectedFrames);
            EXPECT_EQ(h.state(), RoutineState::Finished);
        }
    }
}

TEST_F(RoutineTest, EndOfFrameComesAfterRendering) {
    std::vector<std::string> trace;
    struct RenderMark : EngineSystem {
        std::vector<std::string>* trace;
        void OnRender() override { trace->push_back("render"); }
    } system;
    system.trace = &trace;
    EngineLoop::AddSystem(&system);
    // The trace is passed as a parameter, which is copied into the coroutine's frame. A capture
    // would live in the lambda object and be valid only as long as that object.
    auto routine = [](std::vector<std::string>* t) -> Routine {
        co_await Wait::EndOfFrame();
        t->push_back("end of frame 1");
        // Awaited while the end-of-frame phase is already running, so it must wait for the next
        // frame's phase and not resume in the current one.
        co_await Wait::EndOfFrame();
        t->push_back("end of frame 2");
    };
    host()->StartCoroutine(routine(&trace));
    RunFrames(2);
    EngineLoop::RemoveSystem(&system);
    EXPECT_EQ(trace,
              (std::vector<std::string>{"render", "end of frame 1", "render", "end of frame 2"}));
}

TEST_F(RoutineTest, UntilContinuesAtOnceWhenAlreadyTrue) {
    bool flag = true, done = false;
    // The condition holds at the first check, so the await does not suspend and done is set before
    // StartCoroutine returns.
    host()->StartCoroutine(WaitOnce(Wait::Until([&] { return flag; }), &done));
    EXPECT_TRUE(done);
    flag = false;
    done = false;
    host()->StartCoroutine(WaitOnce(Wait::Until([&] { return flag; }), &done));
    RunFrames(3);
    EXPECT_FALSE(done);
    flag = true;
    RunFrames(1);
    EXPECT_TRUE(done);
}

TEST_F(RoutineTest, AwaitsAnAsynchronousOperation) {
    auto op = std::make_shared<AsyncOperation>();
    auto routine = [](std::shared_ptr<AsyncOperation> o, bool* d) -> Routine {
        co_await o;
        *d = true;
    };
    bool done = false;
    host()->StartCoroutine(routine(op, &done));
    RunFrames(2);
    EXPECT_FALSE(done);
    // Completing the operation is followed by a frame, which gives the loop the chance to resume
    // the waiting routine.
    op->Complete();
    RunFrames(1);
    EXPECT_TRUE(done);
}

TEST_F(RoutineTest, NestedRoutineResumesParentWhenItEnds) {
    std::vector<int> order;
    auto child = [](std::vector<int>* o) -> Routine {
        o->push_back(2);
        co_await Wait::NextFrame();
        o->push_back(3);
    };
    auto parent = [&](std::vector<int>* o) -> Routine {
        o->push_back(1);
        // The child starts inside the await without costing a frame, and when it ends the parent
        // goes on in the same frame. So the first frame adds 3 from the child, 4 from the parent
        // and 2 from the next child; the second adds 3 and 5.
        co_await child(o);
        o->push_back(4);
        co_await child(o);  // a second child, same frame
        o->push_back(5);
    };
    RoutineHandle h = host()->StartCoroutine(parent(&order));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    RunFrames(1);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 2}));
    RunFrames(1);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 2, 3, 5}));
    EXPECT_EQ(h.state(), RoutineState::Finished);
}

// A local whose destructor says whether the routine's frame was torn down.
struct Sentinel {
    bool* destroyed;
    ~Sentinel() { *destroyed = true; }
};
Routine Forever(bool* destroyed, int* ticks) {
    // The loop below never ends, so this destructor can run only when the suspended coroutine is
    // destroyed from outside.
    Sentinel s{destroyed};
    for (;;) {
        co_await Wait::NextFrame();
        ++*ticks;
    }
}

TEST_F(RoutineTest, OwnerDestroyedOrDeactivatedAbortsRoutines) {
    for (bool destroy : {true, false}) {
        SCOPED_TRACE(destroy ? "destroyed" : "deactivated");
        bool destroyed = false;
        int ticks = 0;
        Host* h = GameObject::Create("Owner")->AddComponent<Host>();
        RoutineHandle r = h->StartCoroutine(Forever(&destroyed, &ticks));
        RunFrames(2);
        EXPECT_EQ(ticks, 2);
        if (destroy)
            Object::Destroy(h->gameObject());
        else
            h->gameObject()->SetActive(false);
        RunFrames(2);
        EXPECT_EQ(r.state(), RoutineState::Aborted);
        EXPECT_TRUE(destroyed) << "the routine's locals are destroyed with it";
        // Deactivation aborts at once and leaves 2 ticks. Destroy is deferred, so the routine may
        // still tick once in the frame in which its owner goes, which makes 3.
        EXPECT_LE(ticks, 3);
    }
    EXPECT_EQ(Routines::RunningCount(), 0u);
}

TEST_F(RoutineTest, RoutineThatDeactivatesItsOwnObjectEndsCleanly) {
    auto routine = [](GameObject* go, int* after) -> Routine {
        co_await Wait::NextFrame();
        go->SetActive(false);  // aborts this very routine while it runs
        ++*after;
        co_await Wait::NextFrame();
        ++*after;
    };
    int after = 0;
    RoutineHandle r = host()->StartCoroutine(routine(host()->gameObject(), &after));
    RunFrames(3);
    // A coroutine's frame cannot be freed while its code is executing, so the abort takes hold at
    // the following co_await and the second increment is never reached.
    EXPECT_EQ(after, 1) << "it finishes its current step, then stops at the next wait";
    EXPECT_EQ(r.state(), RoutineState::Aborted);
}

TEST_F(RoutineTest, ExceptionEndsRoutineAsFailed) {
    auto routine = []() -> Routine {
        co_await Wait::NextFrame();
        throw std::runtime_error("bad state");
    };
    RoutineHandle r = host()->StartCoroutine(routine());
    // The exception does not leave RunFrames; it ends this routine, and its text is kept for the
    // handle's error().
    RunFrames(1);
    EXPECT_EQ(r.state(), RoutineState::Failed);
    EXPECT_EQ(r.error(), "bad state");
}

TEST_F(RoutineTest, StopAndInvoke) {
    bool destroyed = false;
    int ticks = 0;
    RoutineHandle r = host()->StartCoroutine(Forever(&destroyed, &ticks));
    // Takes effect inside the call: the state and the destroyed local are checked without running
    // a frame.
    r.Stop();
    EXPECT_EQ(r.state(), RoutineState::Aborted);
    EXPECT_TRUE(destroyed);

    int calls = 0;
    // 0.05 s is 3 frames. The checks after 2 and 5 frames stand clear of that boundary, and the
    // later one also shows that the call is not repeated.
    host()->Invoke([&] { ++calls; }, 0.05f);
    RunFrames(2);
    EXPECT_EQ(calls, 0);
    RunFrames(3);
    EXPECT_EQ(calls, 1);
}

TEST_F(RoutineTest, InactiveObjectCannotStartRoutines) {
    host()->gameObject()->SetActive(false);
    bool destroyed = false;
    int ticks = 0;
    // A handle is returned even for a refused start, so callers can ask it whether the routine
    // runs.
    RoutineHandle r = host()->StartCoroutine(Forever(&destroyed, &ticks));
    EXPECT_FALSE(r.IsRunning());
    EXPECT_EQ(Routines::RunningCount(), 0u);
    host()->gameObject()->SetActive(true);
    RunFrames(2);
    EXPECT_EQ(ticks, 0) << "the refused routine never runs, not even after reactivation";
}

}  // namespace
