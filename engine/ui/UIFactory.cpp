/*
 * Builds widgets by composition: CreateRect makes the object and its rectangle, CreateImage and
 * CreateText add a graphic to it, and the larger widgets nest those and put their control on the
 * background's object. Labels, marks, fills and handles have raycasts turned off, so pointer hits
 * land on the object that carries the control. References to the parts are set before the starting
 * state is applied, since a Toggle, for one, shows or hides its mark at that moment.
 */
#include "engine/ui/UIFactory.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"

namespace Engine::UIFactory {

Canvas* CreateCanvas(const std::string& name, int sortingOrder) {
    GameObject* go = GameObject::Create(name);
    go->AddComponent<RectTransform>();
    auto* canvas = go->AddComponent<Canvas>();
    canvas->sortingOrder = sortingOrder;
    return canvas;
}

RectTransform* CreateRect(Transform* parent, const std::string& name, Vector2 position,
                          Vector2 size, Vector2 anchor) {
    GameObject* go = GameObject::Create(name, parent);
    auto* rt = go->AddComponent<RectTransform>();
    // With both anchors on one point the rectangle has no stretch of its own, so sizeDelta is the
    // full size. The pivot is the same point: anchor {0, 0.5} measures `position` from the
    // parent's left edge to the element's left edge, not to its centre.
    rt->anchorMin = rt->anchorMax = rt->pivot = anchor;
    rt->sizeDelta = size;
    rt->SetAnchoredPosition(position);
    return rt;
}

void Stretch(RectTransform* rt, float inset) {
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    rt->pivot = {0.5f, 0.5f};
    // sizeDelta is added to the span between the anchors, here the whole parent. An inset of 8
    // gives -16, which the centred pivot splits into 8 units a side.
    rt->sizeDelta = {-2 * inset, -2 * inset};
    rt->SetAnchoredPosition({0, 0});
}

Image* CreateImage(Transform* parent, const std::string& name, Vector2 position, Vector2 size,
                   Color color, std::shared_ptr<Sprite> sprite) {
    auto* rt = CreateRect(parent, name, position, size);
    auto* image = rt->gameObject()->AddComponent<Image>();
    image->color = color;
    image->sprite = std::move(sprite);
    return image;
}

Image* CreateFillBar(Transform* parent, const std::string& name, Vector2 position, Vector2 size,
                     Color color, float fillAmount) {
    Image* image = CreateImage(parent, name, position, size, color);
    image->type = Image::Type::Filled;
    image->fillMethod = Image::FillMethod::Horizontal;
    image->SetFillAmount(fillAmount);
    image->raycastTarget = false;
    return image;
}

Text* CreateText(Transform* parent, const std::string& name, Vector2 position, Vector2 size,
                 const std::string& text, float fontSize, Color color, TextAlignment alignment) {
    auto* rt = CreateRect(parent, name, position, size);
    auto* label = rt->gameObject()->AddComponent<Text>();
    label->SetText(text);
    label->fontSize = fontSize;
    label->color = color;
    label->alignment = alignment;
    label->raycastTarget = false;
    return label;
}

Button* CreateButton(Transform* parent, const std::string& name, Vector2 position, Vector2 size,
                     const std::string& label, Color color, Color labelColor) {
    Image* background = CreateImage(parent, name, position, size, color);
    if (!label.empty()) {
        Text* text = CreateText(background->transform(), "Text", {0, 0}, size, label, size.y * 0.5f,
                                labelColor);
        // Replaces the size given just above, so the label's rectangle follows the button's. The
        // font size does not: it stays at half the height passed in, 80 for a button 160 high.
        Stretch(text->rectTransform(), 8);
    }
    auto* button = background->gameObject()->AddComponent<Button>();
    button->targetGraphic = background;
    return button;
}

Toggle* CreateToggle(Transform* parent, const std::string& name, Vector2 position, Vector2 size,
                     bool isOn, Color background, Color checkmark) {
    Image* box = CreateImage(parent, name, position, size, background);
    Image* mark = CreateImage(box->transform(), "Checkmark", {0, 0}, size, checkmark);
    // A fifth of the shorter side is left free at each edge: a 120 × 120 box gets an inset of 24
    // and a mark of 72 × 72.
    Stretch(mark->rectTransform(), std::min(size.x, size.y) * 0.2f);
    mark->raycastTarget = false;
    auto* toggle = box->gameObject()->AddComponent<Toggle>();
    toggle->targetGraphic = box;
    toggle->graphic = mark;
    // Comes after `graphic` is set: a Toggle starts out on, and this call is what hides the mark
    // when `isOn` is false. No event is raised for the starting state.
    toggle->SetIsOnWithoutNotify(isOn);
    return toggle;
}

Slider* CreateSlider(Transform* parent, const std::string& name, Vector2 position, Vector2 size,
                     float minValue, float maxValue, float value, Color track, Color fill,
                     Color handle) {
    Image* background = CreateImage(parent, name, position, size, track);
    Image* fillImage = CreateImage(background->transform(), "Fill", {0, 0}, size, fill);
    RectTransform* f = fillImage->rectTransform();
    // Both anchors sit on the left edge and span the full height, so with a zero sizeDelta the
    // fill starts as high as the track and with no width.
    f->anchorMin = {0, 0};
    f->anchorMax = {0, 1};
    f->pivot = {0, 0.5f};
    f->sizeDelta = {0, 0};
    f->SetAnchoredPosition({0, 0});
    fillImage->raycastTarget = false;
    // The handle is larger than the track by a fifth of the track's height on each side: a track
    // 50 high gets a 70 × 70 handle.
    Image* handleImage = CreateImage(background->transform(), "Handle", {0, 0},
                                     {size.y * 1.4f, size.y * 1.4f}, handle);
    handleImage->raycastTarget = false;
    auto* slider = background->gameObject()->AddComponent<Slider>();
    slider->targetGraphic = handleImage;
    slider->fillRect = f;
    slider->handleRect = handleImage->rectTransform();
    slider->minValue = minValue;
    slider->maxValue = maxValue;
    slider->SetValueWithoutNotify(value);
    return slider;
}

ScrollRect* CreateScrollView(Transform* parent, const std::string& name, Vector2 position,
                             Vector2 size, Vector2 contentSize, bool horizontal, Color background) {
    Image* view = CreateImage(parent, name, position, size, background);
    view->gameObject()->AddComponent<RectMask2D>();
    // y grows upwards, so {0.5, 1} is the middle of the top edge. CreateRect uses the point as the
    // pivot too, so content longer than the viewport starts at that edge and overflows away from
    // it.
    Vector2 edge = horizontal ? Vector2{0, 0.5f} : Vector2{0.5f, 1};
    RectTransform* content = CreateRect(view->transform(), "Content", {0, 0}, contentSize, edge);
    auto* scroll = view->gameObject()->AddComponent<ScrollRect>();
    scroll->content = content;
    scroll->horizontal = horizontal;
    scroll->vertical = !horizontal;
    return scroll;
}

HorizontalLayoutGroup* AddHorizontalLayout(RectTransform* rt, float spacing) {
    auto* group = rt->gameObject()->AddComponent<HorizontalLayoutGroup>();
    group->spacing = spacing;
    group->childAlignment = TextAnchor::MiddleLeft;
    return group;
}

GridLayoutGroup* AddGridLayout(RectTransform* rt, Vector2 cellSize, Vector2 spacing, int columns) {
    auto* group = rt->gameObject()->AddComponent<GridLayoutGroup>();
    group->cellSize = cellSize;
    group->spacing = spacing;
    // Zero or a negative count leaves the group's default constraint in place.
    if (columns > 0) {
        group->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
        group->constraintCount = columns;
    }
    group->childAlignment = TextAnchor::UpperCenter;
    return group;
}

}  // namespace Engine::UIFactory
