#pragma once
// The coin counter, always on view; launches the flying on-screen coins and is their target.
// The number counts toward a new balance rather than jumping, and the counter bounces as
// coins land.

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
    // What bounces when a coin lands (the counter's pill).
    Engine::Ref<Engine::Transform> bounceTarget;

    Engine::Transform* CoinTargetTransform() const { return coinTargetTransform.Get(); }
    // min(ceil(totalPayout / 2), 20) coins from the "UICoin" pool at a screen position.
    std::vector<Coin*> SpawnCoins(int totalPayout, Engine::Vector3 position, bool giveSpeed);
    // A light vibration, at most one every 0.025 s; and the counter's bounce.
    void TryVibeCoin();
    // The balance the counter shows now (counting toward the real one).
    int ShownBalance() const;

    void Activate() override {}
    void Deactivate() override {}
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void Reflect(Engine::FieldVisitor& v) override;

private:
    void ShowBalance(int value);
    static inline Engine::Ref<ConstantCanvas> instance_;
    float shownBalance_ = 0;
    int targetBalance_ = 0;
    float bounce_ = 0;
    float tickTimer_ = 0;
    bool haveBalance_ = false;
    Engine::ScopedConnection coinConnection_;
};

}  // namespace Game
