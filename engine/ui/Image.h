#pragma once
// A picture: a sprite (or plain white) tinted by the colour, stretched, nine-sliced by the
// sprite's border, or filled partially along an axis (progress and fill bars).

#include <memory>

#include "engine/render/Sprite.h"
#include "engine/ui/Graphic.h"

namespace Engine {

class Image final : public Graphic {
public:
    enum class Type { Simple = 0, Sliced = 1, Filled = 3 };
    enum class FillMethod { Horizontal = 0, Vertical = 1 };

    std::shared_ptr<Sprite> sprite;
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;  // 0: from the left (bottom), 1: from the right (top)
    float fillAmount = 1.0f;
    bool preserveAspect = false;

    void SetFillAmount(float v) { fillAmount = Mathf::Clamp01(v); }

    void PopulateMesh(UIMeshBuilder& out, float groupAlpha) override;
    void Reflect(FieldVisitor& v) override;
};

}  // namespace Engine
