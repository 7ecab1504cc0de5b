#pragma once
// The coin counter, always on view; launches the flying on-screen coins and is their target.

#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "ui/UICanvasElement.h"

namespace Engine {
class Text;
}

namespace Game {

class Coin;

class ConstantCanvas final : public UICanvasElement {
public:
    static ConstantCanvas* Instance() { return instance_.Get(); }

    Engine::Ref<Engine::Text> valueText;
    Engine::Ref<Engine::Transform> coinTargetTransform;
    float coinVibeTimer = 0;

    Engine::Transform* CoinTargetTransform() const { return coinTargetTransform.Get(); }
    // min(ceil(totalPayout / 2), 20) coins from the "UICoin" pool at a screen position.
    std::vector<Coin*> SpawnCoins(int totalPayout, Engine::Vector3 position, bool giveSpeed);
    // A light vibration, at most one every 0.025 s; and the counter's bounce.
    void TryVibeCoin();

    void Activate() override {}
    void Deactivate() override {}
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void ShowBalance(int value);
    static inline Engine::Ref<ConstantCanvas> instance_;
    Engine::Ref<Engine::Transform> canvasRoot_;
    Engine::Ref<Engine::Transform> pill_;
    float shownBalance_ = 0;
    int targetBalance_ = 0;
    float bounce_ = 0;
    bool haveBalance_ = false;
    Engine::ScopedConnection coinConnection_;
};

}  // namespace Game
