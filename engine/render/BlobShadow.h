#pragma once
// A soft dark disc on the ground below its object: the cheap shadow of moving bodies.

#include <functional>
#include <optional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Engine {

class BlobShadow final : public Component {
public:
    ~BlobShadow() override;
    float radius = 0.5f;
    float opacity = 0.45f;
    // Beyond this height above the ground the shadow has faded out.
    float fadeHeight = 6.0f;
    Vector3 offset;

    // Where the ground is below a point: the height of the surface, or nothing (no shadow).
    // Physics installs a raycast here; without one the ground is the plane y = 0.
    using GroundProbe = std::function<std::optional<float>(Vector3 from)>;
    static void SetGroundProbe(GroundProbe probe);
    static std::optional<float> ProbeGround(Vector3 from);

    void Reflect(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;
    static const std::vector<BlobShadow*>& Active();
};

}  // namespace Engine
