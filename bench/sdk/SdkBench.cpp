// The publisher's facade: how long from StartVELMORA to the advert adapter's Initialize, with
// every consent given and the publisher's backend on loopback (the shipped configuration file,
// so advert start waits for the remote configuration's fetch), and what GetParameter costs.
//
//     build/release/bin/sdk_bench
//
// The start-up runs on the real clock, either paced at the game's 60 frames per second (the
// figure a player sees) or with frames back to back (the work itself); "frames" is how many
// frames it spans.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/core/Clock.h"
#include "engine/core/EngineLoop.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/io/Application.h"
#include "engine/io/Paths.h"
#include "engine/io/Settings.h"
#include "engine/io/WebRequest.h"
#include "foundation/core/Core.h"
#include "foundation/core/CoreService.h"
#include "foundation/core/ServiceRegistry.h"
#include "platform/RemoteConfigWrapper.h"
#include "platform/ServiceEndpoints.h"
#include "platform/ads/AdSimulators.h"
#include "privacy/IConsentService.h"
#include "sdk/FirebaseRemoteConfig.h"
#include "sdk/VELMORA.h"
#include "support/BackendFixture.h"

namespace {

using Talvane::Privacy::ConsentStatus;
using Talvane::Privacy::ConsentType;
using Tessaro::HyperCasual::FirebaseRemoteConfig;
using Tessaro::HyperCasual::VELMORA;

// Every answer given.
class GrantedConsent final : public Talvane::Privacy::IConsentService, public Talvane::CoreService {
public:
    Engine::Event<ConsentType, ConsentStatus>& ConsentStatusChanged() override { return changed_; }
    ConsentStatus GetConsentStatus(ConsentType) override { return ConsentStatus::Granted; }
    void SetConsentStatus(ConsentType, ConsentStatus) override {}
    Talvane::Tasks::Task<Talvane::Privacy::ConsentViewResult> AskForConsentAsync(
        ConsentType) override {
        return Talvane::Tasks::Task<Talvane::Privacy::ConsentViewResult>::FromResult(
            Talvane::Privacy::ConsentViewResult(Talvane::Privacy::ConsentStatusList{}));
    }
    Talvane::Tasks::Task<Talvane::Privacy::ConsentViewResult> OpenConsentManagementAsync()
        override {
        return AskForConsentAsync(ConsentType::All);
    }

protected:
    void InitializeService() override {}
    void DeinitializeService() override {}

private:
    Engine::Event<ConsentType, ConsentStatus> changed_;
};

struct World {
    World() {
        Engine::MainThreadQueue::BindMainThread();
        Engine::Paths::SetDataPath(std::string(BILLOW_SOURCE_DIR) + "/content");
        Engine::Paths::SetPersistentDataPath(backend.folder() + "/game-data");
        Engine::Application::SetPlaying(true);
        Engine::Application::SetBatchMode(true);
        Platform::ServiceEndpoints::UseBackend(backend.url());
        ::Core::ResetForTesting({Talvane::Initialization::MakeServiceInfo<
            GrantedConsent, Talvane::Privacy::IConsentService>("Bench.GrantedConsent")});
        ::Core::Initialize();
        Engine::EngineLoop::SetClock(&clock);
    }
    // A process start: no facade, no remote configuration in memory; with `keepCopy` the
    // wrapper's copy in the data folder stays (a later launch within the fetch interval).
    void Fresh(bool keepCopy) {
        VELMORA::ResetForTesting();
        Engine::EngineLoop::Reset();
        Engine::SceneManager::CreateScene("Bench");
        FirebaseRemoteConfig::ResetForTesting();
        Platform::RemoteConfigWrapper::ResetForTesting();
        if (!keepCopy)
            std::filesystem::remove(Engine::Paths::persistentDataPath() + "/" +
                                    Platform::RemoteConfigWrapper::kCacheFile);
        Platform::Ads::AdSimulators::Configure({});
    }
    BillowTest::BackendFixture backend;
    Engine::RealClock clock;
};

World& TheWorld() {
    static World world;
    return world;
}

void BM_StartToAdapterInitialize(benchmark::State& state) {
    World& w = TheWorld();
    bool keepCopy = state.range(0) != 0;
    bool paced = state.range(1) != 0;
    if (keepCopy) {
        // One fetch that leaves the copy behind.
        w.Fresh(false);
        VELMORA::StartVELMORA();
        while (!VELMORA::InitializationComplete()) Engine::EngineLoop::RunFrame();
    }
    int64_t frames = 0, runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.Fresh(keepCopy);
        Engine::Time::SetTargetFrameRate(paced ? 60 : 0);
        state.ResumeTiming();
        VELMORA::StartVELMORA();
        while (!VELMORA::Instance()->AdsProvider()) {
            Engine::EngineLoop::RunFrame();
            ++frames;
            if (Engine::WebRequest::InFlight() > 0) std::this_thread::yield();
        }
        ++runs;
    }
    state.counters["frames"] =
        benchmark::Counter(static_cast<double>(frames) / static_cast<double>(runs));
    state.SetLabel(std::string(keepCopy ? "remote configuration from the copy"
                                        : "remote configuration fetched") +
                   (paced ? ", 60 frames per second" : ", frames back to back"));
}
BENCHMARK(BM_StartToAdapterInitialize)
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->UseRealTime();

void BM_GetParameter(benchmark::State& state) {
    World& w = TheWorld();
    w.Fresh(false);
    VELMORA::StartVELMORA();
    while (!FirebaseRemoteConfig::FirebaseConfigFetched()) Engine::EngineLoop::RunFrame();
    // The backend's document has a handful of keys; the remote side grows to a realistic size.
    nlohmann::json doc = {{"ads_mediation", "MP"}};
    for (int i = 0; i < 60; ++i)
        doc["remote_key_" + std::to_string(i)] = "value " + std::to_string(i);
    FirebaseRemoteConfig::instance()->ConfigJsonReceiver(doc.dump());
    const char* keys[] = {"ads_mediation", "MoPub_interstitial", "no_such_key"};
    const char* key = keys[state.range(0)];
    for (auto _ : state) benchmark::DoNotOptimize(VELMORA::GetParameter(key));
    state.SetLabel(state.range(0) == 0   ? "remote value"
                   : state.range(0) == 1 ? "file value"
                                         : "absent");
}
BENCHMARK(BM_GetParameter)->DenseRange(0, 2);

}  // namespace
