#pragma once
// The start screen: the strip of the current world's eight slots (past, now, future; marks
// for bonus levels and presents) between the icons of this world and the next, a pulsing
// "tap to play", and the store button with its new-item hint (enough coins for a random
// unlock and a rare skin still locked).

#include <memory>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/data/Prefab.h"
#include "ui/UICanvasElement.h"

namespace Engine {
class Animator;
class Button;
class GameObject;
class Image;
class Transform;
}  // namespace Engine

namespace Game {

class PreGameCanvas final : public UICanvasElement {
public:
    static constexpr int kNewItemCoins = 2250;

    Engine::Ref<Engine::Animator> anim;
    Engine::Ref<Engine::Image> currentZoneImage;
    Engine::Ref<Engine::Image> nextZoneImage;
    Engine::Ref<Engine::GameObject> worldZoningParent;
    Engine::Ref<Engine::GameObject> newItemStoreObject;
    Engine::Ref<Engine::Transform> layoutGroup;
    Engine::Ref<Engine::Button> storeButton;
    std::shared_ptr<Engine::Prefab> blankLevel, blankLevelGolden, blankLevelPast, blankLevelFuture,
        present, bonus;

    // Shown exactly when the balance reaches the random unlock and a Spicy skin is locked.
    void RefreshNewItemHint(int coins);
    void BuildStrip();

    void Activate() override;
    void Deactivate() override;
    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void Reflect(Engine::FieldVisitor& v) override;

private:
    Engine::Routine WaitAndListen();
    void StopListening();
    Engine::ScopedConnection coinConnection_, unlockConnection_, stateConnection_;
    bool built_ = false;
};

}  // namespace Game
