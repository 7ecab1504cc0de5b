#pragma once
// The in-game screen: the level's number and a progress bar to the finish line (or the bonus
// level's banner).

#include "engine/core/Object.h"
#include "ui/UICanvasElement.h"

namespace Engine {
class Animator;
class GameObject;
class Image;
class Text;
}  // namespace Engine

namespace Game {

class PlayerControl;

class InGameCanvas final : public UICanvasElement {
public:
    Engine::Ref<Engine::Image> fillBar;
    Engine::Ref<Engine::Animator> anim;
    Engine::Ref<Engine::Text> levelText;
    Engine::Ref<Engine::GameObject> bonusObject;
    Engine::Ref<Engine::GameObject> progressionParent;
    Engine::Ref<PlayerControl> attachedPlayer;
    float startZ = 0;

    void AttachToCharacter(PlayerControl* player);
    void SetToBonus();

    void Activate() override;
    void Deactivate() override;
    void Awake() override;
    void Start() override;
    void LateUpdate() override;
    void Reflect(Engine::FieldVisitor& v) override;
};

}  // namespace Game
