#pragma once
// A directional light: shines along its transform's forward. The first active one lights the
// scene; without any, a default sun from above and behind the camera is used.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Engine {

class Light final : public Component {
public:
    ~Light() override;
    Color color = Color::White();
    float intensity = 1.0f;

    void Reflect(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;
    static Light* Main();
};

}  // namespace Engine
