/*
 * Builds the interface's widgets from the engine's UI factory in one shared look. Panels and
 * buttons are pairs of sliced images, a face over a lowered, darkened copy, and labels are pairs
 * of texts. The second piece of each pair is a sibling under the same parent, and only the front
 * one is returned, so moving or hiding the whole means acting on the parent.
 */
#include "ui/UIStyle.h"

#include "engine/core/GameObject.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIFactory.h"

namespace Game {
using namespace Engine;

Color UIStyle::Ink() {
    return {0.22f, 0.16f, 0.30f, 1};
}
Color UIStyle::Paper() {
    return {1.0f, 0.98f, 0.96f, 1};
}
Color UIStyle::Accent() {
    return {1.0f, 0.42f, 0.64f, 1};
}
Color UIStyle::Positive() {
    return {0.30f, 0.80f, 0.45f, 1};
}
Color UIStyle::Gold() {
    return {1.0f, 0.80f, 0.25f, 1};
}
Color UIStyle::Shade(Color c, float k) {
    // Up to 1, k scales the channels towards black; above 1, the excess is the fraction of the way
    // to white, so 0.6 with k = 1.25 becomes 0.7. Alpha is kept.
    if (k <= 1) return {c.r * k, c.g * k, c.b * k, c.a};
    const float t = k - 1;
    return {c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t, c.a};
}

Canvas* UIStyle::CreateCanvasUnder(Transform* parent, const std::string& name, int sortingOrder) {
    GameObject* go = GameObject::Create(name, parent);
    go->AddComponent<RectTransform>();
    auto* canvas = go->AddComponent<Canvas>();
    canvas->sortingOrder = sortingOrder;
    return canvas;
}

Image* UIStyle::CreatePanel(Transform* parent, const std::string& name, Vector2 position,
                            Vector2 size, Color face) {
    auto panelSprite = SpriteAtlas::Default()->Find("panel");
    // Created before the face so that it lies behind it; the 14 unit drop leaves a strip showing
    // below.
    auto* edge = UIFactory::CreateImage(parent, name + " Edge", position + Vector2{0, -14}, size,
                                        Shade(face, 0.72f), panelSprite);
    edge->type = Image::Type::Sliced;
    edge->raycastTarget = false;
    auto* img = UIFactory::CreateImage(parent, name, position, size, face, panelSprite);
    img->type = Image::Type::Sliced;
    return img;
}

Button* UIStyle::CreateButton(Transform* parent, const std::string& name, Vector2 position,
                              Vector2 size, const std::string& label, Color face) {
    auto panelSprite = SpriteAtlas::Default()->Find("panel");
    auto* edge = UIFactory::CreateImage(parent, name + " Edge", position + Vector2{0, -16}, size,
                                        Shade(face, 0.70f), panelSprite);
    edge->type = Image::Type::Sliced;
    edge->raycastTarget = false;
    Button* b = UIFactory::CreateButton(parent, name, position, size, "", face);
    if (auto* img = b->GetComponent<Image>()) {
        img->sprite = panelSprite;
        img->type = Image::Type::Sliced;
    }
    // The factory got an empty caption because the visible one is made here, as a child of the
    // button, with its shadow.
    CreateLabel(b->transform(), "Label", {0, 4}, size, label, 72, Color::White());
    return b;
}

Text* UIStyle::CreateLabel(Transform* parent, const std::string& name, Vector2 position,
                           Vector2 size, const std::string& text, float fontSize, Color color,
                           TextAlignment alignment) {
    UIFactory::CreateText(parent, name + " Shadow", position + Vector2{0, -6}, size, text, fontSize,
                          Color(0.15f, 0.08f, 0.2f, 0.35f), alignment);
    Text* front =
        UIFactory::CreateText(parent, name, position, size, text, fontSize, color, alignment);
    return front;
}

void UIStyle::SetLabel(Text* label, const std::string& text) {
    if (!label) return;
    label->SetText(text);
    Transform* parent = label->transform()->parent();
    if (!parent) return;
    // The shadow is found only by name, so labels sharing a parent need distinct names, and
    // renaming a label cuts it off from its shadow.
    if (Transform* s = parent->Find(label->gameObject()->GetName() + " Shadow"))
        if (auto* t = s->gameObject()->GetComponent<Text>()) t->SetText(text);
}

float UIStyle::PopScale(float t) {
    constexpr float kDuration = 0.35f;
    if (t >= kDuration) return 1.0f;
    // x runs from -1 to 0, so the scale starts at 0.6, is about 1.035 at 0.175 s and ends at 1. A
    // negative t is not clamped and gives less than 0.6.
    const float x = t / kDuration - 1.0f;  // back-out easing: overshoots by about 10 %
    constexpr float s = 1.70158f;
    return 0.6f + 0.4f * (1.0f + (s + 1.0f) * x * x * x + s * x * x);
}

}  // namespace Game
