#pragma once
// The game's side of advertising, as far as the level flow needs it: whether an interstitial
// is shown when a level is left, and the event raised when one closes. This first form shows
// no adverts (the pacing rules and the publisher's facade are not wired in yet): every
// trigger answers that nothing is shown, so the level reloads at once.

#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"

namespace Game {

class ADManager final : public Engine::Behaviour {
public:
    // The live manager; lives across scene loads once created.
    static ADManager* Instance() { return instance_.Get(); }

    // Raised when an interstitial advert has closed (or failed to show after the trigger
    // said one would).
    Engine::Event<> InterstitialADClosed;

    // Asked when a level is left. True when an interstitial is being shown now; the caller then
    // waits for InterstitialADClosed.
    bool OnInterstitialTrigger(std::string_view location);

    void Awake() override;
    void OnDestroy() override;

private:
    static inline Engine::Ref<ADManager> instance_;
};

}  // namespace Game
