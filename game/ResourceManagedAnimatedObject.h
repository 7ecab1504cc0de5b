#pragma once
// A pooled effect played by an animator; its animation's end event puts it back (inactive).

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/IPooledObject.h"

namespace Engine {
class Animator;
}

namespace Game {

class ResourceManagedAnimatedObject final : public Engine::Behaviour, public IPooledObject {
public:
    Engine::Ref<Engine::Animator> anim;
    std::string BaseAnimationStateName = "Play";

    void OnObjectSpawn() override;
    void OnAnimationCompleted();

    void Awake() override;
    void Reflect(Engine::FieldVisitor& v) override;
};

}  // namespace Game
