#pragma once
// The bot behind --autoplay. It plays as a person would, through the same input: a tap to
// start, a held drag to steer, taps on the result screens' buttons. It reads the level ahead
// (pick-ups, cutters, hazards, fans, rails, gaps) to choose where to steer; it never moves the
// player itself.

#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/input/IInputSource.h"
#include "ui/ScreenPlayer.h"

namespace Engine {
class Collider;
class GameObject;
}  // namespace Engine

namespace Game {

class PlayerControl;

class AutoPlayer final : public Engine::IInputSource {
public:
    // What the bot knows about one thing on the track.
    struct Feature {
        enum class Kind { Gem, Piece, Cutter, Hazard, Fan, Rail } kind;
        float x = 0, halfWidth = 0, zMin = 0, zMax = 0;
        float value = 0;  // skirt steps of a piece
        Engine::Ref<Engine::GameObject> object;
    };

    void Poll(std::vector<Engine::InputEvent>& out) override;

    // The x the bot steers to for a player at `z`, `currentX`, with a skirt reaching `skirtRadius`
    // and `skirtSize` steps left; `solid` says whether track lies under a z.
    static float ChooseTarget(const std::vector<Feature>& features, float z, float currentX,
                              float skirtRadius, int skirtSize, float halfRunway,
                              const std::vector<std::pair<float, float>>& solid, float previous);
    // The features of a level's object tree.
    static std::vector<Feature> Scan(Engine::GameObject* level,
                                     std::vector<std::pair<float, float>>& solid);

private:
    void Press(std::vector<Engine::InputEvent>& out, Engine::Vector2 at);
    void Move(std::vector<Engine::InputEvent>& out, Engine::Vector2 to);
    void Release(std::vector<Engine::InputEvent>& out);
    void Tap(std::vector<Engine::InputEvent>& out, Engine::Vector2 at, const char* what);
    bool TapButtonOf(std::vector<Engine::InputEvent>& out, Engine::GameObject* button);
    // Watches a rewarded video offered on `screen` when one is ready, once per showing of the
    // screen. True while that keeps the bot busy (the press, the video, the reward paid out).
    bool WatchRewarded(std::vector<Engine::InputEvent>& out, Engine::GameObject* screen,
                       bool wanted);
    void Steer(std::vector<Engine::InputEvent>& out, PlayerControl* player);

    bool pressed_ = false;
    Engine::Vector2 pointer_;
    double lastTap_ = -10;
    double pressAt_ = -10;  // when the press to start a level went down
    Engine::Ref<Engine::GameObject> scannedLevel_;
    std::vector<Feature> features_;
    std::vector<std::pair<float, float>> solid_;
    float target_ = 0;
    float loggedTarget_ = 0;
    // The showing of a result screen the bot decided about (when it came), its press of a
    // rewarded button, and how many wins it has seen (it takes the win bonus now and then).
    double rewardedScreenAt_ = -1;
    double rewardedPressAt_ = -1;
    double winScreenAt_ = -1;
    int winsSeen_ = 0;
    bool repress_ = false;
    ScreenPlayer screens_;  // presents, the rating question and the store
};

}  // namespace Game
