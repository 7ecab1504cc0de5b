#pragma once
// The game's one interface style: chunky rounded panels and buttons with a darker bottom
// edge, the palette, and text sizes that read at 540 × 960 (laid out at 1080 × 1920).

#include <string>

#include "engine/core/Math.h"
#include "engine/ui/Text.h"

namespace Engine {
class Button;
class Canvas;
class Image;
class RectTransform;
class Transform;
}  // namespace Engine

namespace Game {

class UIStyle {
public:
    static constexpr float kTitleSize = 110;
    static constexpr float kBodySize = 60;

    static Engine::Color Ink();                            // dark text on light panels
    static Engine::Color Paper();                          // panel face
    static Engine::Color Accent();                         // pink of the game
    static Engine::Color Positive();                       // green of "next"
    static Engine::Color Gold();                           // coins
    static Engine::Color Shade(Engine::Color c, float k);  // darker (k < 1) or lighter

    // A root canvas as a child of `parent` (screens live in their scene's object tree).
    static Engine::Canvas* CreateCanvasUnder(Engine::Transform* parent, const std::string& name,
                                             int sortingOrder);
    // A rounded panel with a darker bottom edge; returns the face.
    static Engine::Image* CreatePanel(Engine::Transform* parent, const std::string& name,
                                      Engine::Vector2 position, Engine::Vector2 size,
                                      Engine::Color face);
    static Engine::Button* CreateButton(Engine::Transform* parent, const std::string& name,
                                        Engine::Vector2 position, Engine::Vector2 size,
                                        const std::string& label, Engine::Color face);
    // Text with a soft drop shadow behind it (reads on any world colour); returns the front.
    static Engine::Text* CreateLabel(
        Engine::Transform* parent, const std::string& name, Engine::Vector2 position,
        Engine::Vector2 size, const std::string& text, float fontSize,
        Engine::Color color = Engine::Color::White(),
        Engine::TextAlignment alignment = Engine::TextAlignment::Center);
    // Sets the text of a label made by CreateLabel, shadow included.
    static void SetLabel(Engine::Text* label, const std::string& text);
    // Scale of a screen popping in, `t` seconds after it was shown: grows past 1 and settles.
    static float PopScale(float t);
};

}  // namespace Game
