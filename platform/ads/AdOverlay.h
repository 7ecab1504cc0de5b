#pragma once
// Draws the simulators' adverts over the game: a full-screen interstitial with a countdown and
// a close button, a rewarded video with its progress and a close button that asks first, and
// a banner strip at the bottom. Every advert carries a "Test advert" label and its network's
// name. The buttons act for the user (SimulatedNetwork::UserClose and friends); without a
// window the same objects exist and tests may press them.
//
// Lives on a persistent object of its own; it also tells the simulators when the application
// goes to background.

#include <optional>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "platform/ads/SimulatedNetwork.h"

namespace Engine {
class Button;
class Canvas;
class GameObject;
class Image;
class Text;
}  // namespace Engine

namespace Platform::Ads {

class SimulatedNetwork;

class AdOverlay final : public Engine::Behaviour {
public:
    static constexpr const char* kObjectName = "AdSimulatorOverlay";
    // The overlay; made on first use when `create` is set (main thread).
    static AdOverlay* Get(bool create = true);

    // Brings the drawing in line with the networks' state.
    void Refresh(const std::vector<SimulatedNetwork*>& networks);

    void OnApplicationPause(bool paused) override;

    // The full-screen advert on screen (none: nullopt), and whether closing it is left to the
    // player (its network's simulated user is manual), for a player bot.
    std::optional<PresentationView> ShownAdvert(bool* leftToPlayer = nullptr) const;

    // The parts, for tests that act as the user.
    Engine::Button* closeButton() const;
    Engine::Button* creativeButton() const;
    Engine::Button* confirmCloseButton() const;
    Engine::Button* resumeButton() const;
    Engine::GameObject* bannerStrip() const;
    Engine::GameObject* fullscreen() const;

private:
    void Build();

    Engine::Ref<Engine::Canvas> canvas_;
    Engine::Ref<Engine::GameObject> fullscreen_;
    Engine::Ref<Engine::Text> header_;
    Engine::Ref<Engine::Text> title_;
    Engine::Ref<Engine::Text> status_;
    Engine::Ref<Engine::Image> creative_;
    Engine::Ref<Engine::Button> creativeButton_;
    Engine::Ref<Engine::Image> progressBack_;
    Engine::Ref<Engine::Image> progress_;
    Engine::Ref<Engine::Button> close_;
    Engine::Ref<Engine::Text> closeLabel_;
    Engine::Ref<Engine::GameObject> confirm_;
    Engine::Ref<Engine::Button> confirmClose_;
    Engine::Ref<Engine::Button> resume_;
    Engine::Ref<Engine::GameObject> banner_;
    Engine::Ref<Engine::Text> bannerText_;
    SimulatedNetwork* shown_ = nullptr;  // the network whose advert is on screen
};

}  // namespace Platform::Ads
