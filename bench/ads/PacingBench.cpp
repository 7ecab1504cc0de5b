// What advert pacing costs: one pacing decision at a level change (timer mode, and the
// countdown mode that stores its countdown), and the per-frame work of the advert manager and
// the two mechanisms, measured as a whole engine frame with them against one without them.
//
//     build/ci/bin/ads_bench

#include <benchmark/benchmark.h>

#include <filesystem>

#include "ads/ADManager.h"
#include "ads/BannerMechanism.h"
#include "ads/IAdvertFacade.h"
#include "ads/InterstitialMechanism.h"
#include "engine/core/Clock.h"
#include "engine/core/EngineLoop.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/io/Paths.h"
#include "engine/io/Settings.h"

namespace {

// Answers at once: the cost measured is the manager's own.
class QuietFacade final : public Game::IAdvertFacade {
public:
    bool ready = false;
    void Start() override {}
    bool IsInterstitialReady(const std::string&) override { return ready; }
    void ShowInterstitial(const std::string&) override {}
    bool IsRewardedReady(const std::string&) override { return ready; }
    void ShowRewarded(const std::string&) override {}
    bool IsRewardedShowed() override { return false; }
    void ShowBanner() override {}
    void HideBanner() override {}
    bool BannerMechanismReady() override { return false; }
    Engine::Event<>& InterstitialClick() override { return e_[0]; }
    Engine::Event<>& InterstitialClose() override { return e_[1]; }
    Engine::Event<>& InterstitialFail() override { return e_[2]; }
    Engine::Event<>& VideoSuccess() override { return e_[3]; }
    Engine::Event<>& VideoFail() override { return e_[4]; }
    Engine::Event<>& VideoCancel() override { return e_[5]; }
    Engine::Event<>& BannerDisplay() override { return e_[6]; }
    std::string RemoteValue(std::string_view) override { return {}; }
    bool RemoteConfigFetched() override { return false; }
    Engine::Event<>& RemoteConfigFetchedSuccessfully() override { return e_[7]; }

private:
    Engine::Event<> e_[8];
};

struct Engine_ {
    Engine::ManualClock clock;
    QuietFacade facade;
    std::string data;
    Engine_() {
        data = (std::filesystem::temp_directory_path() / "billow-ads-bench").string();
        std::filesystem::create_directories(data);
        Engine::Settings::Close();
        Engine::Paths::SetPersistentDataPath(data);
        Engine::EngineLoop::Reset();
        Engine::EngineLoop::SetClock(&clock);
        Engine::EngineLoop::SetFixedFrameTime(1.0 / 60.0);
        Engine::SceneManager::CreateScene("Bench");
        Game::ADManager::ResetForTesting();
        Game::ADManager::SetFacade(&facade);
        Game::ADManager::SetLevelSource([] { return 5; });
    }
    ~Engine_() {
        Game::ADManager::ResetForTesting();
        Engine::EngineLoop::Reset();
        Engine::EngineLoop::SetClock(nullptr);
        Engine::Settings::Close();
        std::error_code ignored;
        std::filesystem::remove_all(data, ignored);
    }
    Game::ADManager* Manager() {
        auto* m = Engine::GameObject::Create("AD Manager")->AddComponent<Game::ADManager>();
        Engine::EngineLoop::RunFrame();
        return m;
    }
    void Mechanisms() {
        auto* i = Engine::GameObject::Create("InterstitialMechanism")
                      ->AddComponent<Game::InterstitialMechanism>();
        i->Initialize();
        auto* b =
            Engine::GameObject::Create("BannerMechanism")->AddComponent<Game::BannerMechanism>();
        b->ShowBanner();  // the refresh timer runs, as while the game shows a banner
    }
};

void BM_PacingDecision(benchmark::State& state) {
    Engine_ e;
    Game::ADManager* m = e.Manager();
    const bool interval = state.range(0) == 1;
    m->SetDisplayType(interval ? Game::ADManager::InterstitialDisplayType::Interval
                               : Game::ADManager::InterstitialDisplayType::Timer);
    Game::ADManager::SetInterstitialIntervalMax(3);
    m->ADTimer = 0;
    for (auto _ : state) benchmark::DoNotOptimize(m->OnInterstitialTrigger("default"));
    state.SetLabel(interval ? "countdown (stored each time)" : "timer");
}
BENCHMARK(BM_PacingDecision)->Arg(0)->Arg(1);

// A frame of the engine with nothing else in it, with and without the advert layer; the
// difference is the advert layer's per-frame work.
void BM_Frame(benchmark::State& state) {
    Engine_ e;
    const bool adverts = state.range(0) == 1;
    if (adverts) {
        e.Manager();
        e.Mechanisms();
    }
    for (auto _ : state) Engine::EngineLoop::RunFrame();
    state.SetLabel(adverts ? "manager and both mechanisms" : "empty frame");
}
BENCHMARK(BM_Frame)->Arg(0)->Arg(1);

}  // namespace
