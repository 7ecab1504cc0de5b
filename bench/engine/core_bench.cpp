// Frame and routine costs of the engine core.
#include <benchmark/benchmark.h>

#include "engine/core/Clock.h"
#include "engine/core/EngineLoop.h"
#include "engine/core/FrameProfile.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneManager.h"

using namespace Engine;

namespace {
// A behaviour with every per-frame callback, each doing a trivial amount of work.
class Idle final : public Behaviour {
public:
    int counter = 0;
    void Update() override { ++counter; }
    void LateUpdate() override { ++counter; }
    void FixedUpdate() override { ++counter; }
};

struct World {
    ManualClock clock;
    explicit World(int behaviours) {
        EngineLoop::Reset();
        EngineLoop::SetClock(&clock);
        EngineLoop::SetFixedFrameTime(1.0 / 60.0);
        SceneManager::CreateScene("Bench");
        for (int i = 0; i < behaviours; ++i) GameObject::Create("B")->AddComponent<Idle>();
        EngineLoop::RunFrame();  // Start calls out of the way
    }
    ~World() {
        EngineLoop::Reset();
        EngineLoop::SetClock(nullptr);
        EngineLoop::SetFixedFrameTime(0.0);
    }
};

void BM_IdleFrame(benchmark::State& state) {
    World world(static_cast<int>(state.range(0)));
    for (auto _ : state) EngineLoop::RunFrame();
    state.counters["behaviours"] = double(state.range(0));
}
BENCHMARK(BM_IdleFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// One change of the part the frame profile counts in (a read of the clock): times the changes
// a frame makes (game_bench's GameFrame reports them) is what the profile costs a frame.
void BM_FrameProfileSwitch(benchmark::State& state) {
    FrameProfile::Enter(FramePart::Other);
    for (auto _ : state) {
        FrameProfile::Enter(FramePart::Game);
        FrameProfile::Enter(FramePart::Other);
    }
    FrameProfile::Enter(FramePart::None);
    state.SetItemsProcessed(state.iterations() * 2);
    state.counters["ns_per_switch"] = benchmark::Counter(
        double(state.iterations() * 2), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameProfileSwitch);

Routine Ticker(int64_t* resumes) {
    for (;;) {
        co_await Wait::NextFrame();
        ++*resumes;
    }
}

// The cost of one routine resume: a frame with 1,000 waiting routines minus the empty frame,
// divided by 1,000, is what this reports as "per_resume".
void BM_RoutineResume(benchmark::State& state) {
    World world(0);
    int64_t resumes = 0;
    const int routines = 1000;
    for (int i = 0; i < routines; ++i) Routines::Start(Ticker(&resumes));
    for (auto _ : state) EngineLoop::RunFrame();
    state.SetItemsProcessed(resumes);
    state.counters["per_resume"] = benchmark::Counter(
        double(resumes), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RoutineResume)->Unit(benchmark::kMicrosecond);

}  // namespace
