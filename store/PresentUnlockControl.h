#pragma once
// The 3D present: a gift box with the character inside, dressed in the skin on offer. Opening
// drops its walls and lifts its lid to show her; three seconds later the start screens come
// back and the box closes.

#include <memory>
#include <vector>

#include "engine/anim/IAnimatorDriver.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/render/Material.h"

namespace Engine {
class Animator;
class Renderer;
class Transform;
}  // namespace Engine

namespace Game {

class CharacterDesignSkin;
class CharacterGraphicSpawner;
class Skin;

class PresentUnlockControl final : public Engine::Behaviour, public Engine::IAnimatorDriver {
public:
    Engine::Ref<CharacterGraphicSpawner> graphicSpawner;
    Engine::Ref<Engine::Animator> anim;
    // The box's walls and floor take the bottom material, the lid the top one.
    std::vector<Engine::Ref<Engine::Renderer>> renderers;
    std::vector<Engine::Ref<Engine::Renderer>> lidRenderers;
    std::shared_ptr<Engine::Material> commonPresentBottom, commonPresentTop;
    std::shared_ptr<Engine::Material> rarePresentBottom, rarePresentTop;
    std::shared_ptr<CharacterDesignSkin> defaultCharacterDesign;
    // What the animation moves.
    Engine::Ref<Engine::Transform> box;
    Engine::Ref<Engine::Transform> lid;
    std::vector<Engine::Ref<Engine::Transform>> walls;  // hinges: each falls outward about x

    void Initialize(const std::shared_ptr<Skin>& skin, bool isFree);
    void Open();
    void Close();
    bool IsOpening() const { return opening_; }

    void Drive(const Engine::Animator& animator, float deltaTime) override;
    void Awake() override;
    void Reflect(Engine::FieldVisitor& v) override;

private:
    Engine::Routine Closing();
    bool opening_ = false;
    float shownFor_ = 0;
    float spin_ = 0;
};

}  // namespace Game
