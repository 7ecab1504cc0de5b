/*
 * Plays test adverts in turn, driven by Update and by the facade's events. Start settles consent,
 * starts the facade and connects five events to Outcome. Update shows an advert when none is
 * running and the pause has passed, and sets busy_; Outcome clears it and sets the next time. The
 * pause is measured in real time, because the time scale is 0 during a rewarded video.
 */
#include "app/SdkDemo.h"

#include "engine/core/Console.h"
#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "privacy/IConsentService.h"
#include "sdk/VELMORA.h"

namespace App {

using Talvane::Privacy::ConsentStatus;
using Talvane::Privacy::ConsentType;
using Tessaro::HyperCasual::VELMORA;

BILLOW_COMPONENT(SdkDemo);

void SdkDemo::Install() {
    auto* go = Engine::GameObject::Create("SdkDemo");
    Engine::Object::DontDestroyOnLoad(go);
    go->AddComponent<SdkDemo>();
}

void SdkDemo::Start() {
    // Done before StartVELMORA, so the facade starts with these questions answered. Only Unknown
    // is changed: an earlier refusal stays.
    if (auto* consent = VELMORA::ConsentService())
        for (auto kind : {ConsentType::PrivacyPolicy, ConsentType::Analytics,
                          ConsentType::Profiling, ConsentType::AdvertisingIdentifier})
            if (consent->GetConsentStatus(kind) == ConsentStatus::Unknown)
                consent->SetConsentStatus(kind, ConsentStatus::Granted);
    VELMORA::StartVELMORA();
    auto on = [this](Engine::Event<>& e, const char* what) {
        connections_.emplace_back(e.Add([this, what] { Outcome(what); }));
    };
    on(VELMORA::VideoSuccessEvent, "rewarded: reward earned");
    on(VELMORA::VideoCancelEvent, "rewarded: closed early");
    on(VELMORA::VideoFailEvent, "rewarded: failed");
    on(VELMORA::InterstitialCloseEvent, "interstitial: closed");
    on(VELMORA::InterstitialFailEvent, "interstitial: failed");
    nextAt_ = Engine::Time::realtimeSinceStartup() + kPauseSeconds;
}

void SdkDemo::Outcome(const std::string& what) {
    Engine::Console::Log("SDK demo: " + what);
    Engine::EventLog::Write("sdk_demo", {{"outcome", what}});
    // Also runs after an interstitial, for which this class left the scale alone.
    Engine::Time::SetTimeScale(1);
    busy_ = false;
    nextAt_ = Engine::Time::realtimeSinceStartup() + kPauseSeconds;
}

void SdkDemo::Update() {
    if (!VELMORA::InitializationComplete()) return;
    if (!bannerAsked_) {
        bannerAsked_ = true;
        VELMORA::ShowBanner();
    }
    if (busy_ || Engine::Time::realtimeSinceStartup() < nextAt_) return;
    const std::string placement = rewardedTurn_ ? "DemoReward" : "DemoLevelEnd";
    bool ready = rewardedTurn_ ? VELMORA::IsRewardedReady(placement)
                               : VELMORA::IsInterstitialReady(placement);
    // Flipped before the ready check, so a kind that isn't ready can't block the other.
    rewardedTurn_ = !rewardedTurn_;
    if (!ready) return;  // the other kind's turn comes next frame
    // Set before the show call: if an event fires inside that call, the reset in Outcome must come
    // last.
    busy_ = true;
    Engine::EventLog::Write("sdk_demo", {{"show", placement}});
    if (placement == "DemoReward") {
        Engine::Time::SetTimeScale(0);
        VELMORA::ShowRewarded(placement);
    } else {
        VELMORA::ShowInterstitial(placement);
    }
}

}  // namespace App
