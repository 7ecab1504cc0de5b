/*
 * Owns the simulated networks and their callback thread, and drives them once per engine update.
 * The networks are made on the first Configure or Network call and made again on each later
 * Configure and on an engine reset, with the settings kept. A tick advances each network, lets the
 * overlay draw the result, and in worker mode waits for the callback thread. Everything hangs on
 * one State object, where a filled first network slot means the set exists.
 */
#include "platform/ads/AdSimulators.h"

#include <array>
#include <memory>

#include "engine/core/EngineLoop.h"
#include "engine/core/EngineSystem.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/io/Application.h"
#include "platform/ads/AdOverlay.h"
#include "platform/ads/MediationSdk.h"
#include "platform/ads/PlacementMediationSdk.h"
#include "platform/ads/SdkCallbackThread.h"
#include "platform/ads/SimulatedNetwork.h"
#include "platform/ads/StoreAdsPlugin.h"

namespace Platform::Ads {
namespace {

// The order matters: slot 0 is the fallback for unknown names and the test for whether the
// networks exist. The names are also the keys used to look up settings.
constexpr std::array<const char*, 3> kNetworks = {
    MediationSdk::kNetworkName, PlacementMediationSdk::kNetworkName, StoreAdsPlugin::kNetworkName};

// The thread is declared before the networks, which hold a plain pointer to it. Members are
// destroyed in reverse order, so it outlives them.
struct State {
    AdSimulatorSettings settings;
    std::unique_ptr<SdkCallbackThread> thread = std::make_unique<SdkCallbackThread>();
    std::array<std::unique_ptr<SimulatedNetwork>, kNetworks.size()> networks;
    bool systemAdded = false;
    uint64_t generation = 0;
};

State& S() {
    static State state;
    return state;
}

class AdSimulatorSystem final : public Engine::EngineSystem {
public:
    // After animators and particles: the adverts' clocks are not tied to them.
    int order() const override { return 100; }
    Engine::FramePart framePart() const override { return Engine::FramePart::Services; }
    void OnUpdate() override { AdSimulators::Tick(); }
    void OnReset() override { AdSimulators::Reset(); }
};

// The loop is given a plain pointer, so the system is static, and the flag keeps it from being
// added twice.
void EnsureSystem() {
    State& s = S();
    if (s.systemAdded) return;
    static AdSimulatorSystem system;
    Engine::EngineLoop::AddSystem(&system);
    s.systemAdded = true;
}

void MakeNetworks() {
    State& s = S();
    // Callbacks already queued belong to the networks about to go.
    s.thread->WaitIdle();
    // Seed 0 means the game's own seed, so the adverts follow it unless the settings name another.
    uint64_t seed = s.settings.seed ? s.settings.seed : Engine::Random::seed();
    UserMode user = s.settings.user.value_or(Engine::Application::isBatchMode() ? UserMode::Auto
                                                                                : UserMode::Manual);
    // Assigning destroys the network that was in the slot, so pointers and references to it end
    // here.
    for (size_t i = 0; i < kNetworks.size(); ++i)
        s.networks[i] =
            std::make_unique<SimulatedNetwork>(kNetworks[i], s.settings.For(kNetworks[i]), seed,
                                               s.thread.get(), user, s.settings.callbacks);
    // Grows with each new set, so code that remembers the number can tell that its networks have
    // been replaced.
    ++s.generation;
    MediationSdk::ResetState();
    PlacementMediationSdk::ResetState();
    StoreAdsPlugin::ResetState();
}

}  // namespace

void AdSimulators::Configure(AdSimulatorSettings settings) {
    S().settings = std::move(settings);
    MakeNetworks();
    EnsureSystem();
}

const AdSimulatorSettings& AdSimulators::Settings() {
    return S().settings;
}

// Makes the networks on demand, so Configure need not come first. The reference holds until the
// next Configure or Reset.
SimulatedNetwork& AdSimulators::Network(std::string_view name) {
    State& s = S();
    if (!s.networks[0]) {
        MakeNetworks();
        EnsureSystem();
    }
    for (size_t i = 0; i < kNetworks.size(); ++i)
        if (name == kNetworks[i]) return *s.networks[i];
    return *s.networks[0];
}

uint64_t AdSimulators::Generation() {
    return S().generation;
}

SdkCallbackThread& AdSimulators::CallbackThread() {
    return *S().thread;
}

// All networks get the same clock reading, so none runs ahead within a tick.
void AdSimulators::Tick() {
    State& s = S();
    if (!s.networks[0]) return;
    double now = Engine::Time::realtimeSinceStartup();
    std::vector<SimulatedNetwork*> networks;
    for (auto& n : s.networks) {
        n->Tick(now);
        networks.push_back(n.get());
    }
    if (Engine::MainThreadQueue::IsMainThread()) {
        bool drawing = false;
        // When nothing is to be drawn, Get still returns an overlay made earlier, and that last
        // Refresh is what hides an advert that has ended.
        for (auto* n : networks) drawing = drawing || n->Presentation() || n->VisibleBanner();
        // The overlay object is made the first time there is something to draw.
        if (AdOverlay* overlay = AdOverlay::Get(drawing)) overlay->Refresh(networks);
    }
    // Keeps worker callbacks in step: those queued by this tick finish before it returns. In free
    // mode they may run on into later frames.
    if (s.settings.callbacks == CallbackMode::Worker) s.thread->WaitIdle();
}

void AdSimulators::FlushCallbacks() {
    S().thread->WaitIdle();
}

// The slots are empty until the networks are first made, hence the check.
void AdSimulators::SetPaused(bool paused) {
    for (auto& n : S().networks)
        if (n) n->SetPaused(paused);
}

// Does nothing before first use, so a reset alone never creates networks.
void AdSimulators::Reset() {
    if (S().networks[0]) MakeNetworks();
}

}  // namespace Platform::Ads
