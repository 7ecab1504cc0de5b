#pragma once
// The bot's answers to the presents, the rating question and the store, as a player would
// give them (the result screens and the special level are answered by the bot itself): it
// opens a free present, watches the video of a special one when one is ready (else declines
// it), says "not now" to the rating question, visits the store every few levels or when it
// can pay for a rare skin, buys one at random when it can afford it (watching the bonus video
// when it is short), wears an owned skin, looks at the other page and closes the store.
// Everything goes through taps on the screens' own controls.

#include <optional>
#include <string>

#include "engine/core/Math.h"

namespace Engine {
class GameObject;
}

namespace Game {

class StoreCanvasControl;

class ScreenPlayer {
public:
    // Levels played between visits to the store (a visit also comes when a rare skin can be
    // paid for).
    static constexpr int kLevelsBetweenVisits = 3;

    struct Tap {
        Engine::Vector2 at;
        std::string what;  // empty: no tap of its own, only the video below
        // A screen whose rewarded button to press first, if a video is ready.
        Engine::GameObject* rewardedScreen = nullptr;
    };
    enum class Answer {
        None,  // no screen of this kind is up: play on
        Wait,  // a screen is up (arriving, counting, unlocking): no input now
        Tap,   // tap `tap`
    };

    Answer Decide(double now, Tap& tap);

private:
    enum class StoreStep { Settle, Buy, Wear, OtherPage, Close };
    Answer InStore(double now, Tap& tap);
    bool TapObject(Engine::GameObject* go, const char* what, Tap& tap);
    bool WantsStore() const;

    double lastTap_ = -10;
    int64_t visitedAt_ = -1;  // levels finished when the store was last visited
    StoreStep step_ = StoreStep::Settle;
    bool bought_ = false;
    bool videoWatched_ = false;
    int pageFlips_ = 0;
};

}  // namespace Game
