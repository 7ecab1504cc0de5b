#pragma once
// `billow --sdk-demo`: a developer's look at the publisher's facade and the advert simulators
// before the game's advert pacing drives them. It answers the consent questions still open
// with "granted" for this run, starts the facade, keeps the banner up, and every few seconds
// of real time plays a rewarded video or an interstitial, alternately, when one is ready. In a
// window the simulators wait for the user's clicks; headless they act by themselves. Every
// outcome is logged ("sdk_demo" lines in the event log) and the time scale is set to 0 during
// a rewarded video and back to 1 after its outcome, as the game does.

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"

namespace App {

class SdkDemo final : public Engine::Behaviour {
public:
    static constexpr float kPauseSeconds = 4.0f;
    // Creates the demo on a persistent object.
    static void Install();

    void Start() override;
    void Update() override;

private:
    void Outcome(const std::string& what);
    std::vector<Engine::ScopedConnection> connections_;
    double nextAt_ = 0;
    bool busy_ = false;
    bool rewardedTurn_ = true;
    bool bannerAsked_ = false;
};

}  // namespace App
