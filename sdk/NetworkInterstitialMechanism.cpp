/*
 * Passes show requests to the adverts provider and repeats the provider's events as the
 * mechanism's own, so listeners need not know which provider is in use.
 */
#include "sdk/NetworkInterstitialMechanism.h"

#include "engine/core/TypeRegistry.h"
#include "sdk/Delayed.h"
#include "sdk/IAdsProvider.h"

namespace Tessaro::HyperCasual {

BILLOW_COMPONENT(NetworkInterstitialMechanism);

void NetworkInterstitialMechanism::SetAdsProvider(IAdsProvider* provider) {
    // The old provider's connections go first; otherwise setting a provider twice would report
    // each close or failure twice.
    connections_.clear();
    provider_ = provider;
    if (!provider) return;
    connections_.emplace_back(
        provider->EndOfAdEvent.Add([this] { InterstitialCloseEvent.Invoke(); }));
    connections_.emplace_back(
        provider->InterstitialClickedEvent.Add([this] { InterstitialClickEvent.Invoke(); }));
    connections_.emplace_back(provider->InterstitialDisplayEvent.Add(
        [this](std::string placement) { InterstitialDisplayEvent.Invoke(placement); }));
    connections_.emplace_back(
        provider->AdFailEvent.Add([this] { InterstitialFailEvent.Invoke(); }));
}

bool NetworkInterstitialMechanism::IsInterstitialReady(const std::string& placement) {
    return provider_ && provider_->IsInterstitialReady(placement);
}

void NetworkInterstitialMechanism::ShowInterstitial(const std::string& placement) {
    if (provider_ && provider_->IsInterstitialReady(placement)) {
        provider_->ShowAdWithLocation(placement);
        return;
    }
    // The failure waits for the end of the frame, so the caller's own code after ShowInterstitial
    // runs before its failure handler does.
    StartCoroutine(Delayed::EndOfFrame([this] { InterstitialFailEvent.Invoke(); }));
}

void NetworkInterstitialMechanism::StartCachingInterstitial() {
    if (provider_) provider_->StartCachingInterstitial();
}

}  // namespace Tessaro::HyperCasual
