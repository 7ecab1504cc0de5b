/*
 * Serves each interstitial request from the advert network or from a held own advert, as the
 * configured N and a count of network shows decide. The own advert is loaded ahead or on demand,
 * kept in one slot, and dropped once it is hidden or fails to show. Listeners on the provider and
 * on the own advert feed the same outgoing events, so a caller need not know which kind was shown.
 * Initialize reads N and follows later fetches; SetAdsProvider connects the network side, and
 * without it only own adverts can be shown.
 */
#include "ads/InterstitialMechanism.h"

#include "ads/ConfigNumber.h"
#include "ads/MainThreadHandover.h"
#include "ads/OwnAds.h"
#include "crosspromo/IAd.h"
#include "engine/core/Console.h"
#include "engine/core/EventLog.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/Routine.h"
#include "engine/core/TypeRegistry.h"
#include "sdk/FirebaseRemoteConfig.h"
#include "sdk/IAdsProvider.h"
#include "sdk/VELMORA.h"

namespace Game {

using Engine::Ref;
using Talvane::CrossPromo::AdUnit;
using Tessaro::HyperCasual::FirebaseRemoteConfig;
using Tessaro::HyperCasual::IAdsProvider;
using Tessaro::HyperCasual::VELMORA;

BILLOW_COMPONENT(InterstitialMechanism);

void InterstitialMechanism::Initialize() {
    ReadConfiguration();
    // The event is static and can outlive this component, hence the check of the weak reference
    // before the call.
    fetched_ = FirebaseRemoteConfig::FirebaseRemoteConfigFetchedSuccessfulEvent.Add(
        [self = Ref<InterstitialMechanism>(this)] {
            if (self) self->ReadConfiguration();
        });
}

// An empty parameter keeps the N already in force, which is -1 until a value has been read. A
// change of N leaves the counter alone: with 4 network shows counted, going from N = 10 to N = 3
// makes the very next request due for an own advert.
void InterstitialMechanism::ReadConfiguration() {
    const std::string p = VELMORA::GetParameter(kParameter);
    if (p.empty()) return;
    std::string error;
    auto n = ConfigNumber::ParseInt(p, &error);
    const int before = cpInterstitialInterval_;
    cpInterstitialInterval_ = n ? *n : -1;
    // The key contains the value, so a bad value that comes back with each fetch warns once, while
    // a different bad value gets its own warning.
    if (!n && Engine::Console::FirstTime(std::string("xpig-interstitial:") + p))
        Engine::Console::LogWarning(std::string("InterstitialMechanism: ") + kParameter + " " +
                                    error + "; own interstitials are off");
    if (before != cpInterstitialInterval_)
        Engine::EventLog::Write("interstitial_mix", {{"value", p}, {"N", cpInterstitialInterval_}});
    if (cpInterstitialInterval_ > 0 && !cpInterstitial_) LoadOwn();
}

void InterstitialMechanism::SetAdsProvider(IAdsProvider* provider) {
    // Listening twice would report every outcome twice: the listeners are replaced.
    providerEvents_.clear();
    adsProvider_ = provider;
    if (!provider) return;
    Ref<InterstitialMechanism> self(this);
    providerEvents_.emplace_back(provider->EndOfAdEvent.Add([self] {
        if (self) self->InterstitialCloseEvent.Invoke();
    }));
    providerEvents_.emplace_back(provider->InterstitialClickedEvent.Add([self] {
        if (self) self->InterstitialClickEvent.Invoke();
    }));
    providerEvents_.emplace_back(provider->InterstitialDisplayEvent.Add([self](std::string p) {
        if (self) self->InterstitialDisplayEvent.Invoke(p);
    }));
    providerEvents_.emplace_back(provider->AdFailEvent.Add([self] {
        if (self) self->InterstitialFailEvent.Invoke();
    }));
}

bool InterstitialMechanism::NetworkReady(const std::string& placement) const {
    return adsProvider_ && adsProvider_->IsInterstitialReady(placement);
}

// Not a pure query: when the network has nothing and N allows own adverts, it may load one and
// keep it for the coming show.
bool InterstitialMechanism::IsInterstitialReady(const std::string& placement) {
    if (NetworkReady(placement)) return true;
    // Network only: an own interstitial the show would not use is no answer.
    if (cpInterstitialInterval_ < 0) return false;
    return cpInterstitial_ || LoadOwn();
}

bool InterstitialMechanism::IsCpInterstitalReady() {
    return cpInterstitial_ || LoadOwn();
}

// With N = 3 the counter runs 0, 1, 2: the first two requests find 1 and 2 below 3 and go to the
// network, the third finds 3 and shows an own advert, which resets the counter. With N = 1 each
// request tries an own advert first.
void InterstitialMechanism::ShowInterstitial(const std::string& placement) {
    lastPlacement_ = placement;
    const int n = cpInterstitialInterval_;
    // Reads the counter at the moment of the call, so "network" logs it already raised, "own" logs
    // 0 and "none" logs it unchanged.
    auto record = [&](const char* source) {
        Engine::EventLog::Write("interstitial_choice", {{"placement", placement},
                                                        {"source", source},
                                                        {"N", n},
                                                        {"counter", normalAdsCounter_}});
    };
    bool own = false;
    // The test is "at least", not "equal", because an own advert that is due may be missing. The
    // network then stands in, the counter climbs past N - 1, and each following request tries for
    // an own advert again.
    if (n >= 1 && normalAdsCounter_ + 1 >= n) own = cpInterstitial_ || LoadOwn();
    if (!own) {
        if (NetworkReady(placement)) {
            ++normalAdsCounter_;
            record("network");
            adsProvider_->ShowAdWithLocation(placement);
            return;
        }
        // Reached when the network has nothing. A negative N ends the test before LoadOwn, so no
        // own advert is fetched in network-only mode.
        if (n < 0 || !(cpInterstitial_ || LoadOwn())) {
            record("none");
            ReportFailure();
            return;
        }
    }
    normalAdsCounter_ = 0;
    record("own");
    // The advert may end (and be dropped) from inside Show.
    std::shared_ptr<Talvane::CrossPromo::IAd> ad = cpInterstitial_;
    ad->Show();
}

void InterstitialMechanism::StartCachingInterstitial() {
    if (adsProvider_) adsProvider_->StartCachingInterstitial();
}

// Call it only while the slot is empty, as the callers here do. With an advert held it would
// overwrite the slot without Destroy and add a second set of listeners.
bool InterstitialMechanism::LoadOwn() {
    cpInterstitial_ = OwnAds::Get(AdUnit::Interstitial);
    if (!cpInterstitial_) return false;
    Ref<InterstitialMechanism> self(this);
    auto& ad = *cpInterstitial_;
    ownEvents_.emplace_back(ad.Clicked.Add([self] {
        if (self) OnMainThread(self.Get(), [self] { self->InterstitialClickEvent.Invoke(); });
    }));
    // The own advert's event carries no placement, so the one remembered by ShowInterstitial is
    // reported.
    ownEvents_.emplace_back(ad.Shown.Add([self] {
        if (self)
            OnMainThread(self.Get(),
                         [self] { self->InterstitialDisplayEvent.Invoke(self->lastPlacement_); });
    }));
    // The spent advert is dropped before the close is reported, so a listener that asks for
    // readiness at once gets a fresh advert or none, not the used one.
    ownEvents_.emplace_back(ad.Hidden.Add([self] {
        if (self)
            OnMainThread(self.Get(), [self] {
                self->DropOwn();
                self->InterstitialCloseEvent.Invoke();
            });
    }));
    ownEvents_.emplace_back(ad.ShowFailed.Add([self] {
        if (self)
            OnMainThread(self.Get(), [self] {
                self->DropOwn();
                self->InterstitialFailEvent.Invoke();
            });
    }));
    return true;
}

// Listeners go first, so nothing that Destroy sets off can come back as another close or failure.
// The slot is emptied before Destroy for the same reason, and with no advert held the call is
// harmless.
void InterstitialMechanism::DropOwn() {
    ownEvents_.clear();
    if (auto ad = std::exchange(cpInterstitial_, nullptr)) ad->Destroy();
}

// The reference is passed as a parameter because a coroutine copies its parameters into its frame.
// A capture would live in the temporary lambda, which is gone before the wait ends.
void InterstitialMechanism::ReportFailure() {
    StartCoroutine([](Ref<InterstitialMechanism> self) -> Engine::Routine {
        co_await Engine::Wait::EndOfFrame();
        if (self) self->InterstitialFailEvent.Invoke();
    }(Ref<InterstitialMechanism>(this)));
}

// An own advert still held is destroyed without a close or failure being reported, since DropOwn
// disconnects first.
void InterstitialMechanism::OnDestroy() {
    providerEvents_.clear();
    DropOwn();
}

}  // namespace Game
