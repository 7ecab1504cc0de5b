// The game's figures, played by the autoplay bot in-process on the shipped content (the
// framework's services and the privacy notice are left out: what is measured is the game).
//
//   BM_GameFrame/Null     a frame while a level plays, headless; counters split it into
//                         physics_us (fixed steps), render_ui_us (gathering the 3D frame and
//                         the interface) and rest_us (behaviours, routines, animators, input);
//                         profile_switches is how often the frame profile's part changes in a
//                         frame: times core_bench's FrameProfileSwitch, what the profile costs
//   BM_GameFrame/Null/Uncounted  the same with the frame profile (FrameProfile) off: the
//                         difference is what counting the parts of every frame costs
//   BM_GameFrame/OpenGL   the same frame drawn into a 540 x 960 window (run under Xvfb)
//   BM_WholeLevel         one level from the tap to its end at --speed max; x_real_time is game
//                         seconds per wall second
//   BM_ColdStart          the start-up scene to PreGame (level spawned, loading bar gone)
//   BM_Reload             a level's reload to the next PreGame
//   BM_ReloadNextLevel    the same after a win, into the next level (win_ms: the win itself,
//                         which reads the next level's file)
//
//     build/release/bin/game_bench --benchmark_filter='GameFrame/Null|WholeLevel|ColdStart|Reload'
//     xvfb-run -a -s "-screen 0 1280x1024x24" build/release/bin/game_bench
//         --benchmark_filter=GameFrame/OpenGL

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/StartupScenes.h"
#include "bench/game/BenchWindow.h"
#include "engine/core/Clock.h"
#include "engine/core/Console.h"
#include "engine/core/EngineLoop.h"
#include "engine/core/EngineSystem.h"
#include "engine/core/FrameProfile.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/data/AssetDatabase.h"
#include "engine/input/Input.h"
#include "engine/io/Application.h"
#include "engine/io/Paths.h"
#include "engine/io/Settings.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/render/gl/GLRenderer.h"
#include "game/AutoPlayer.h"
#include "game/GameManager.h"
#include "game/SceneLoadManager.h"

using namespace Engine;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// Time stamps around the physics steps and around the render phase (interface included),
// taken by systems placed just before and after the ones they measure.
struct Stamp final : EngineSystem {
    int order_;
    std::function<void()> fixed, render;
    explicit Stamp(int order) : order_(order) {}
    int order() const override { return order_; }
    void OnFixedStep() override {
        if (fixed) fixed();
    }
    void OnRender() override {
        if (render) render();
    }
};

struct Timers {
    Clock::time_point stepStart, renderStart;
    double physics = 0, render = 0;  // this frame's, all its steps
    Stamp s0{-101}, s1{-99}, r0{99}, r1{101};
    Timers() {
        s0.fixed = [this] { stepStart = Clock::now(); };
        s1.fixed = [this] { physics += Seconds(stepStart, Clock::now()); };
        r0.render = [this] { renderStart = Clock::now(); };
        r1.render = [this] { render += Seconds(renderStart, Clock::now()); };
        for (auto* s : {&s0, &s1, &r0, &r1}) EngineLoop::AddSystem(s);
    }
    ~Timers() {
        for (auto* s : {&s0, &s1, &r0, &r1}) EngineLoop::RemoveSystem(s);
    }
};

class Game {
public:
    Game() {
        static std::string data = [] {
            auto d = std::filesystem::temp_directory_path() / "billow-game-bench";
            std::filesystem::remove_all(d);
            std::filesystem::create_directories(d);
            return d.string();
        }();
        Console::SetEchoLevel(LogLevel::Error);
        Paths::SetDataPath(BILLOW_SOURCE_DIR "/content");
        Paths::SetPersistentDataPath(data);
        Settings::Open(data + "/settings.db");
        EngineLoop::Reset();
        EngineLoop::SetClock(&clock);
        EngineLoop::SetFixedFrameTime(1.0 / 60.0);
        Physics::LoadLayerSettings(BILLOW_SOURCE_DIR "/content/physics/LayerCollisionMatrix.json");
        App::StartupScenes::Install();
        SceneManager::SetBuildList(App::StartupScenes::BuildList());
        Input::AddSource(&bot);
    }
    ~Game() {
        Input::RemoveSource(&bot);
        EngineLoop::Reset();
        EngineLoop::SetClock(nullptr);
        EngineLoop::SetFixedFrameTime(0.0);
        ::Game::SceneLoadManager::ResetProcessState();
        Settings::Close();
    }
    // Frames until a fresh load shows its start screen with the level spawned.
    void UntilPreGame() {
        for (int i = 0; i < 600; ++i) {
            EngineLoop::RunFrame();
            auto* gm = ::Game::GameManager::Instance();
            if (gm && gm->SpawnedLevel() && !::Game::SceneLoadManager::Instance() &&
                gm->CurrentGameState() == ::Game::GameState::PreGame)
                return;
        }
    }
    void UntilState(::Game::GameState s) {
        for (int i = 0; i < 20000; ++i) {
            auto* gm = ::Game::GameManager::Instance();
            if (gm && gm->CurrentGameState() == s) return;
            EngineLoop::RunFrame();
        }
    }
    bool InGame() const {
        auto* gm = ::Game::GameManager::Instance();
        return gm && gm->CurrentGameState() == ::Game::GameState::InGame;
    }
    ManualClock clock;
    ::Game::AutoPlayer bot;
};

void GameFrame(benchmark::State& state, IRenderer* renderer) {
    Game game;
    RenderSystem::Instance().SetRenderer(renderer);
    SceneManager::LoadScene(0);
    game.UntilPreGame();
    game.UntilState(::Game::GameState::InGame);
    Timers t;
    double total = 0;
    int64_t frames = 0;
    uint64_t switches = 0;
    for (auto _ : state) {
        if (!game.InGame()) {
            // The level ended: play the next one (outside the timing).
            state.PauseTiming();
            game.UntilPreGame();
            game.UntilState(::Game::GameState::InGame);
            state.ResumeTiming();
        }
        const auto a = Clock::now();
        const uint64_t s0 = FrameProfile::Switches();
        EngineLoop::RunFrame();
        total += Seconds(a, Clock::now());
        switches += FrameProfile::Switches() - s0;
        ++frames;
    }
    const double n = double(std::max<int64_t>(frames, 1));
    state.counters["physics_us"] = t.physics / n * 1e6;
    state.counters["render_ui_us"] = t.render / n * 1e6;
    state.counters["rest_us"] = (total - t.physics - t.render) / n * 1e6;
    state.counters["profile_switches"] = double(switches) / n;
    RenderSystem::Instance().SetRenderer(nullptr);
}

void BM_GameFrame_Null(benchmark::State& state) {
    Screen::SetResolution(Screen::kDefaultWidth, Screen::kDefaultHeight);
    Application::SetBatchMode(true);  // as `billow --headless` runs
    GameFrame(state, nullptr);
    Application::SetBatchMode(false);
}
BENCHMARK(BM_GameFrame_Null)->Name("BM_GameFrame/Null")->Unit(benchmark::kMicrosecond);

void BM_GameFrame_NullUncounted(benchmark::State& state) {
    FrameProfile::SetEnabled(false);
    BM_GameFrame_Null(state);
    FrameProfile::SetEnabled(true);
}
BENCHMARK(BM_GameFrame_NullUncounted)
    ->Name("BM_GameFrame/Null/Uncounted")
    ->Unit(benchmark::kMicrosecond);

void BM_GameFrame_OpenGL(benchmark::State& state) {
    if (Engine::GLRenderer* gl = BillowBench::BenchWindow(state)) GameFrame(state, gl);
}
BENCHMARK(BM_GameFrame_OpenGL)
    ->Name("BM_GameFrame/OpenGL")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

void BM_WholeLevel(benchmark::State& state) {
    Screen::SetResolution(Screen::kDefaultWidth, Screen::kDefaultHeight);
    Application::SetBatchMode(true);
    Game game;
    SceneManager::LoadScene(0);
    double gameSeconds = 0, wall = 0;
    for (auto _ : state) {
        game.UntilPreGame();
        game.UntilState(::Game::GameState::InGame);
        const double t0 = Time::time();
        const auto a = Clock::now();
        while (game.InGame()) EngineLoop::RunFrame();
        wall += Seconds(a, Clock::now());
        gameSeconds += Time::time() - t0;
    }
    state.counters["x_real_time"] = gameSeconds / std::max(wall, 1e-9);
    state.counters["level_s"] = gameSeconds / double(state.iterations());
    Application::SetBatchMode(false);
}
BENCHMARK(BM_WholeLevel)->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_ColdStart(benchmark::State& state) {
    Screen::SetResolution(Screen::kDefaultWidth, Screen::kDefaultHeight);
    Application::SetBatchMode(true);
    std::unique_ptr<Game> game;
    for (auto _ : state) {
        state.PauseTiming();
        // A new process: nothing loaded, no once-per-process objects yet.
        game.reset();
        AssetDatabase::Reset();
        ::Game::SceneLoadManager::ResetProcessState();
        game = std::make_unique<Game>();
        state.ResumeTiming();
        SceneManager::LoadScene(0);
        game->UntilPreGame();
    }
    game.reset();
    Application::SetBatchMode(false);
}
BENCHMARK(BM_ColdStart)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Reload(benchmark::State& state) {
    Screen::SetResolution(Screen::kDefaultWidth, Screen::kDefaultHeight);
    Application::SetBatchMode(true);
    Game game;
    SceneManager::LoadScene(0);
    game.UntilPreGame();
    for (auto _ : state) {
        ::Game::GameManager::Instance()->ReloadLevel();
        game.UntilPreGame();
    }
    Application::SetBatchMode(false);
}
BENCHMARK(BM_Reload)->Unit(benchmark::kMillisecond)->Iterations(30);

// The reload after a win, into the next slot's level. The win reads that level's file (while
// its screen is up); win_ms is what the win's state change costs with the read.
void BM_ReloadNextLevel(benchmark::State& state) {
    Screen::SetResolution(Screen::kDefaultWidth, Screen::kDefaultHeight);
    Application::SetBatchMode(true);
    Game game;
    SceneManager::LoadScene(0);
    game.UntilPreGame();
    double winSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto* gm = ::Game::GameManager::Instance();
        const auto before = std::chrono::steady_clock::now();
        gm->SetGameState(::Game::GameState::EndGame);
        winSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
        state.ResumeTiming();
        gm->ReloadLevel();
        game.UntilPreGame();
    }
    state.counters["win_ms"] = benchmark::Counter(winSeconds * 1000.0 / double(state.iterations()));
    Application::SetBatchMode(false);
}
BENCHMARK(BM_ReloadNextLevel)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace
