// The screens' and the store's figures, on the shipped content in-process (no bot):
//
//   BM_StoreOpen          the store button to an open store with every tile of its first page
//                         built (the state change, the screens' switch, the fill); counter
//                         next_frame_us: the frame after, which lays the tiles out
//   BM_StorePageFlip      one flip between the skirt and the design page (tiles destroyed and
//                         built again)
//   BM_WinFrame/Null      a frame of the win screen while its total counts up and 50 coins fly
//                         to the counter, headless
//   BM_WinFrame/OpenGL    the same frame drawn into a 540 x 960 window (run under Xvfb)
//
//     build/release/bin/game_bench --benchmark_filter='Store|WinFrame/Null'
//     xvfb-run -a -s "-screen 0 1280x1024x24" build/release/bin/game_bench
//         --benchmark_filter=WinFrame/OpenGL

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/StartupScenes.h"
#include "bench/game/BenchWindow.h"
#include "engine/core/Clock.h"
#include "engine/core/Console.h"
#include "engine/core/EngineLoop.h"
#include "engine/core/SceneManager.h"
#include "engine/io/Application.h"
#include "engine/io/Paths.h"
#include "engine/io/Settings.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/render/gl/GLRenderer.h"
#include "game/GameManager.h"
#include "game/SceneLoadManager.h"
#include "store/CurrencyManager.h"
#include "store/StoreCanvasControl.h"
#include "ui/ConstantCanvas.h"
#include "ui/EndGameCanvas.h"
#include "ui/UICanvasManager.h"

using namespace Engine;
using Clock = std::chrono::steady_clock;

namespace {

double Micros(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::micro>(b - a).count();
}

// One start of the game up to its first start screen, on a data folder of its own.
class Screens {
public:
    Screens() {
        const auto data = std::filesystem::temp_directory_path() / "billow-screens-bench";
        std::filesystem::remove_all(data);
        std::filesystem::create_directories(data);
        Console::SetEchoLevel(LogLevel::Error);
        Paths::SetDataPath(BILLOW_SOURCE_DIR "/content");
        Paths::SetPersistentDataPath(data.string());
        Settings::Open((data / "settings.db").string());
        EngineLoop::Reset();
        EngineLoop::SetClock(&clock);
        EngineLoop::SetFixedFrameTime(1.0 / 60.0);
        Physics::LoadLayerSettings(BILLOW_SOURCE_DIR "/content/physics/LayerCollisionMatrix.json");
        App::StartupScenes::Install();
        SceneManager::SetBuildList(App::StartupScenes::BuildList());
        SceneManager::LoadScene(0);
        for (int i = 0; i < 600 && !Ready(); ++i) EngineLoop::RunFrame();
        Frames(60);  // the start screens have arrived
    }
    ~Screens() {
        EngineLoop::Reset();
        EngineLoop::SetClock(nullptr);
        EngineLoop::SetFixedFrameTime(0.0);
        ::Game::SceneLoadManager::ResetProcessState();
        Settings::Close();
    }
    static bool Ready() {
        auto* gm = ::Game::GameManager::Instance();
        return gm && gm->SpawnedLevel() && !::Game::SceneLoadManager::Instance() &&
               ::Game::UICanvasManager::Instance() && ::Game::CurrencyManager::Instance();
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) EngineLoop::RunFrame();
    }
    static ::Game::UICanvasManager* UI() { return ::Game::UICanvasManager::Instance(); }
    ManualClock clock;
};

void Headless() {
    Screen::SetResolution(Screen::kDefaultWidth, Screen::kDefaultHeight);
    Application::SetBatchMode(true);
}

void BM_StoreOpen(benchmark::State& state) {
    Headless();
    Screens game;
    double nextFrame = 0;
    for (auto _ : state) {
        Screens::UI()->ActivateStore();
        state.PauseTiming();
        const auto a = Clock::now();
        EngineLoop::RunFrame();
        nextFrame += Micros(a, Clock::now());
        Screens::UI()->DeactivateStore();
        Screens::Frames(30);  // the store has left
        state.ResumeTiming();
    }
    state.counters["next_frame_us"] = nextFrame / double(state.iterations());
    Application::SetBatchMode(false);
}
BENCHMARK(BM_StoreOpen)->Unit(benchmark::kMicrosecond)->Iterations(200);

void BM_StorePageFlip(benchmark::State& state) {
    Headless();
    Screens game;
    Screens::UI()->ActivateStore();
    Screens::Frames(60);
    auto* store = Screens::UI()->GetCanvasOfType<::Game::StoreCanvasControl>();
    int page = 1;
    for (auto _ : state) {
        store->SetStorePage(page);
        state.PauseTiming();
        page = 1 - page;
        Screens::Frames(2);  // the flipped-out tiles go at the end of the frame
        state.ResumeTiming();
    }
    Application::SetBatchMode(false);
}
BENCHMARK(BM_StorePageFlip)->Unit(benchmark::kMicrosecond)->Iterations(200);

void WinFrame(benchmark::State& state, IRenderer* renderer) {
    RenderSystem::Instance().SetRenderer(renderer);
    {
        Screens game;
        auto* currency = ::Game::CurrencyManager::Instance();
        currency->SetCoinsCollectedThisLevel(5000);
        ::Game::GameManager::Instance()->SetGameState(::Game::GameState::EndGame);
        Screens::Frames(60);  // the win screen has arrived and counts
        auto* win = Screens::UI()->GetCanvasOfType<::Game::EndGameCanvas>();
        auto* counter = ::Game::ConstantCanvas::Instance();
        const Vector3 from{float(Screen::width()) * 0.5f, float(Screen::height()) * 0.45f, 0};
        int64_t frames = 0;
        for (auto _ : state) {
            if (frames++ % 45 == 0) {
                // Keep the count-up running and 50 coins in the air (20 + 20 + 10 a burst).
                state.PauseTiming();
                win->currentTotal = 0;
                for (int payout : {40, 40, 20}) counter->SpawnCoins(payout, from, true);
                state.ResumeTiming();
            }
            EngineLoop::RunFrame();
        }
    }
    RenderSystem::Instance().SetRenderer(nullptr);
}

void BM_WinFrame_Null(benchmark::State& state) {
    Headless();
    WinFrame(state, nullptr);
    Application::SetBatchMode(false);
}
BENCHMARK(BM_WinFrame_Null)->Name("BM_WinFrame/Null")->Unit(benchmark::kMicrosecond);

void BM_WinFrame_OpenGL(benchmark::State& state) {
    if (Engine::GLRenderer* gl = BillowBench::BenchWindow(state)) WinFrame(state, gl);
}
BENCHMARK(BM_WinFrame_OpenGL)
    ->Name("BM_WinFrame/OpenGL")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

}  // namespace
