#pragma once
// The loading bar of the start-up scene: follows the loader's progress at 2 per second at most
// and, once full, unloads the start-up scene (and itself with it).

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/Slider.h"

namespace Game {

class LoadScreenControl final : public Engine::Behaviour {
public:
    Engine::Ref<Engine::Slider> fillBarImage;
    float currentDisplayProgress = 0.0f;
    float targetDisplayProgress = 0.0f;

    void SetBarPosition(float progress);

    void Awake() override;
    void Start() override;
    void Update() override;
    void Reflect(Engine::FieldVisitor& v) override;

private:
    void BuildScreen();
    bool unloading_ = false;
};

}  // namespace Game
