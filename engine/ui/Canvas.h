#pragma once
// The root of a user-interface tree, drawn over the 3D scene in screen space. Its scale
// follows the screen from a reference resolution (1080 × 1920 by default), blending between
// matching the width and the height as `matchWidthOrHeight` says (0 width, 1 height), the way
// phone layouts are made once and shown on every aspect ratio.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/UINode.h"

namespace Engine {

class Canvas final : public Component {
public:
    ~Canvas() override;

    enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };
    ScaleMode scaleMode = ScaleMode::ScaleWithScreenSize;
    Vector2 referenceResolution{1080, 1920};
    float matchWidthOrHeight = 0.5f;
    float constantScaleFactor = 1.0f;
    // Canvases with a higher order draw on top and get pointer events first.
    int sortingOrder = 0;

    // Screen pixels per canvas unit.
    float scaleFactor() const;
    // The canvas's area in canvas units (the screen divided by the scale factor).
    Vector2 canvasSize() const;
    // False for a canvas nested under another canvas (it is part of its parent's tree).
    bool isRootCanvas() const;
    // Puts the root at the centre of the screen at its scale; the layout pass calls it.
    void UpdateRoot();

    void Reflect(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

    // Enabled root canvases, lowest sorting order first (draw order).
    static std::vector<Canvas*> RootCanvases();

private:
    UIPartStamp stamp_;
    // scaleFactor for the inputs it was last worked out from: every element's rectangle asks
    // for it, and it changes only when the screen or these settings do.
    struct ScaleMemo {
        int width = -1, height = -1;
        ScaleMode mode{};
        Vector2 reference;
        float match = 0, constant = 0, value = 1;
    };
    mutable ScaleMemo scaleMemo_;
    float ComputeScaleFactor() const;
};

// Fades and gates a subtree: alpha multiplies every graphic below, `interactable` false turns
// off the controls below, `blocksRaycasts` false lets pointer events pass through.
class CanvasGroup final : public Component {
public:
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
    void Reflect(FieldVisitor& v) override;

private:
    UIPartStamp stamp_;
};

}  // namespace Engine
