#pragma once
// Base of everything a canvas draws (images, texts). A graphic fills a UIMeshBuilder with
// screen-space triangles; the canvas collects them in hierarchy order (children over their
// parents, later siblings over earlier ones).

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/UINode.h"

namespace Engine {

class Texture;
class RectTransform;

// Triangles in screen pixels, grouped by texture.
class UIMeshBuilder {
public:
    struct Quad {
        Vector2 p0, p1;    // bottom-left and top-right, screen pixels
        Vector2 uv0, uv1;  // matching texture coordinates (v down in the image)
        Color color;
        const Texture* texture;
    };
    // An axis-aligned quad in local space, mapped to the screen through the element's
    // transform (scale and translation; rotation of UI elements is not used by the game).
    void AddQuad(const RectTransform* rt, Vector2 localMin, Vector2 localMax, Vector2 uv0,
                 Vector2 uv1, Color color, const Texture* texture);
    // Empties the quads and forgets the element's placement (call before each graphic).
    void Clear() {
        quads.clear();
        placed_ = nullptr;
    }
    std::vector<Quad> quads;

private:
    // The element's local-to-screen mapping, found once per graphic (a text has a quad per
    // glyph, and each point through the transform chain walks every parent).
    const RectTransform* placed_ = nullptr;
    Vector3 origin_, axisX_, axisY_;
};

class Graphic : public Component {
public:
    Color color = Color::White();
    bool raycastTarget = true;

    // Tint applied by controls (pressed and disabled states); multiplies `color`.
    Color tint = Color::White();
    Color DrawColor(float groupAlpha) const;

    // Everything this reads besides the rect transform, `color` and `tint` must be a reflected
    // field (Reflect): an unchanged screen is emitted again without asking (UISystem), so a
    // graphic drawing from other state calls UISystem::Invalidate() when that state changes.
    virtual void PopulateMesh(UIMeshBuilder& out, float groupAlpha) = 0;
    // Whether a screen point hits this graphic (inside its rectangle by default). An override
    // may narrow the rectangle, never widen it: points outside it are not asked.
    virtual bool Raycast(Vector2 screen) const;
    RectTransform* rectTransform();
    const RectTransform* rectTransform() const;

    void Reflect(FieldVisitor& v) override;
    void Awake() override;

private:
    UIPartStamp stamp_;
};

}  // namespace Engine
