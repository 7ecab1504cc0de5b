#include "engine/ui/Graphic.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/ui/RectTransform.h"

namespace Engine {

void UIMeshBuilder::AddQuad(const RectTransform* rt, Vector2 localMin, Vector2 localMax,
                            Vector2 uv0, Vector2 uv1, Color color, const Texture* texture) {
    const Transform* t = rt ? rt->transform() : nullptr;
    Vector3 a =
        t ? t->TransformPoint({localMin.x, localMin.y, 0}) : Vector3{localMin.x, localMin.y, 0};
    Vector3 b =
        t ? t->TransformPoint({localMax.x, localMax.y, 0}) : Vector3{localMax.x, localMax.y, 0};
    quads.push_back({{a.x, a.y}, {b.x, b.y}, uv0, uv1, color, texture});
}

void Graphic::Awake() {
    GetRectTransform(this);
}

RectTransform* Graphic::rectTransform() {
    return GetRectTransform(this);
}
const RectTransform* Graphic::rectTransform() const {
    return GetComponent<RectTransform>();
}

Color Graphic::DrawColor(float groupAlpha) const {
    Color c = color * tint;
    c.a *= groupAlpha;
    return c;
}

bool Graphic::Raycast(Vector2 screen) const {
    const RectTransform* rt = rectTransform();
    return rt && rt->ContainsScreenPoint(screen);
}

void Graphic::Reflect(FieldVisitor& v) {
    v.Field("color", color);
    v.Field("raycastTarget", raycastTarget);
}

}  // namespace Engine
