#pragma once
// Decides what an interstitial request shows: the advert network's interstitial or one of the
// publisher's own, in the mix the remote parameter "XpigInterstitialInterval" (N) sets:
//
//   N < 0 (the default, also for a value that is no integer)  network only
//   N = 0                                                    network, own when it has none
//   N ≥ 1    every Nth request own; own stands in when the network has none, and the network
//            when no own advert can be had
//
// Both kinds of advert report through the one set of events of IInterstitialMechanism. A request
// that finds nothing to show reports a failure at the end of its frame, never from inside
// ShowInterstitial. Each request goes to the event log ("interstitial_choice").
//
// The facade makes it on its child object "InterstitialMechanism" (this component is
// registered under that name). Main thread; events that arrive elsewhere are handed over.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "sdk/IInterstitialMechanism.h"

namespace Talvane::CrossPromo {
class IAd;
}

namespace Game {

class InterstitialMechanism final : public Engine::Behaviour,
                                    public Tessaro::HyperCasual::IInterstitialMechanism {
public:
    static constexpr const char* kParameter = "XpigInterstitialInterval";

    void Initialize() override;
    void SetAdsProvider(Tessaro::HyperCasual::IAdsProvider* provider) override;
    bool IsInterstitialReady(const std::string& placement) override;
    void ShowInterstitial(const std::string& placement) override;
    void StartCachingInterstitial() override;
    // An own interstitial is held, or one can be had now.
    bool IsCpInterstitalReady();

    int normalAdsCounter() const { return normalAdsCounter_; }
    int cpInterstitialInterval() const { return cpInterstitialInterval_; }
    const std::string& lastPlacement() const { return lastPlacement_; }
    bool holdsOwnInterstitial() const { return cpInterstitial_ != nullptr; }

    // Reads "XpigInterstitialInterval" again (at Initialize and after every fetch).
    void ReadConfiguration();

    void OnDestroy() override;

private:
    bool LoadOwn();
    void DropOwn();
    void ReportFailure();
    bool NetworkReady(const std::string& placement) const;

    Tessaro::HyperCasual::IAdsProvider* adsProvider_ = nullptr;
    std::shared_ptr<Talvane::CrossPromo::IAd> cpInterstitial_;
    int normalAdsCounter_ = 0;
    int cpInterstitialInterval_ = -1;
    std::string lastPlacement_;
    std::vector<Engine::ScopedConnection> providerEvents_;
    std::vector<Engine::ScopedConnection> ownEvents_;
    Engine::ScopedConnection fetched_;
};

}  // namespace Game
