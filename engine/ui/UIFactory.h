#pragma once
// Building user-interface trees in code: a canvas and the standard widgets with sensible
// children, the way a scene file would describe them. Every function takes the parent and the
// element's anchored position and size in canvas units (the 1080 × 1920 reference, origin at
// the parent's centre unless the anchors are changed afterwards) and returns the widget's
// main component; its parts are reachable through the component's fields.
//
//     auto* canvas = UIFactory::CreateCanvas("HUD");
//     auto* root = canvas->transform();
//     UIFactory::CreateFillBar(root, "Progress", {0, 800}, {900, 60}, Color::Green(), 0.3f);
//     UIFactory::CreateText(root, "Title", {0, 600}, {900, 120},
//                           "<color=#FFAD37>NEW</color> SKIRT!", 80);
//     auto* play = UIFactory::CreateButton(root, "Play", {0, -600}, {500, 160}, "PLAY");
//     play->onClick.Add([] { ... });
//     auto* toggle = UIFactory::CreateToggle(root, "Sound", {-300, 0}, {120, 120}, true);
//     auto* slider = UIFactory::CreateSlider(root, "Volume", {200, 0}, {500, 50});
//     auto* scroll = UIFactory::CreateScrollView(root, "Pages", {0, -200}, {1000, 400},
//                                                {3000, 400});
//     UIFactory::AddHorizontalLayout(scroll->content.Get(), 20);
//
// Elements are drawn in hierarchy order: later siblings over earlier ones, children over their
// parents.

#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Text.h"

namespace Engine {

class Button;
class Canvas;
class GameObject;
class GridLayoutGroup;
class HorizontalLayoutGroup;
class Image;
class RectTransform;
class ScrollRect;
class Slider;
class Toggle;
class Transform;

namespace UIFactory {

// A root canvas scaled from the 1080 × 1920 reference; a higher order draws on top.
Canvas* CreateCanvas(const std::string& name, int sortingOrder = 0);

// An empty element. `anchor` sets both anchors and the pivot (0.5, 0.5 is the centre).
RectTransform* CreateRect(Transform* parent, const std::string& name, Vector2 position,
                          Vector2 size, Vector2 anchor = {0.5f, 0.5f});
// Makes `rt` fill its parent's rectangle, inset by `inset` canvas units on every side.
void Stretch(RectTransform* rt, float inset = 0);

// A tinted sprite (a white rectangle without one). Raycast target on.
Image* CreateImage(Transform* parent, const std::string& name, Vector2 position, Vector2 size,
                   Color color = Color::White(), std::shared_ptr<Sprite> sprite = nullptr);
// A horizontally filled bar (fill amount 0 … 1 from the left), not a raycast target.
Image* CreateFillBar(Transform* parent, const std::string& name, Vector2 position, Vector2 size,
                     Color color, float fillAmount);

// A rich-text label (colour tags, "<sprite=N>" icons from the default atlas); not a raycast
// target, so it never blocks the control under it.
Text* CreateText(Transform* parent, const std::string& name, Vector2 position, Vector2 size,
                 const std::string& text, float fontSize = 60, Color color = Color::White(),
                 TextAlignment alignment = TextAlignment::Center);

// A background image with a centred label child (omitted when `label` is empty).
Button* CreateButton(Transform* parent, const std::string& name, Vector2 position, Vector2 size,
                     const std::string& label, Color color = Color::White(),
                     Color labelColor = Color::Black());

// A background box with a checkmark child image shown while on.
Toggle* CreateToggle(Transform* parent, const std::string& name, Vector2 position, Vector2 size,
                     bool isOn, Color background = Color::White(),
                     Color checkmark = Color(0.2f, 0.7f, 0.3f, 1));

// A track with a fill stretched from the left to the value and a square handle at the value.
Slider* CreateSlider(Transform* parent, const std::string& name, Vector2 position, Vector2 size,
                     float minValue = 0, float maxValue = 1, float value = 0,
                     Color track = Color(0.3f, 0.3f, 0.3f, 1), Color fill = Color(0.2f, 0.6f, 1, 1),
                     Color handle = Color::White());

// A clipping viewport (an image, so the whole view takes drags) over a content rectangle of
// `contentSize` anchored at the viewport's left edge (horizontal) or top edge (vertical).
ScrollRect* CreateScrollView(Transform* parent, const std::string& name, Vector2 position,
                             Vector2 size, Vector2 contentSize, bool horizontal = true,
                             Color background = Color(0, 0, 0, 0.25f));

HorizontalLayoutGroup* AddHorizontalLayout(RectTransform* rt, float spacing);
GridLayoutGroup* AddGridLayout(RectTransform* rt, Vector2 cellSize, Vector2 spacing,
                               int columns = 0);  // 0: as many as fit

}  // namespace UIFactory
}  // namespace Engine
