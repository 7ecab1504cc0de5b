#pragma once
// Automatic placement of children: a horizontal row (with preferred width, spacing and
// sibling order) and a grid of cells. Inactive children and children with a LayoutElement
// that ignores layout keep their own place. Layout runs top-down every frame (UISystem).

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/UINode.h"

namespace Engine {

class RectTransform;

struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
    void Reflect(FieldVisitor& v);
};

enum class TextAnchor {
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8
};

// Overrides for what a layout group reads from a child.
class LayoutElement final : public Component {
public:
    bool ignoreLayout = false;
    float preferredWidth = -1;  // -1: not set
    float preferredHeight = -1;
    void Reflect(FieldVisitor& v) override;

private:
    UIPartStamp stamp_;
};

class LayoutGroup : public Component {
public:
    RectOffset padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    // Places the children (called by the layout pass).
    virtual void SetLayout() = 0;
    virtual float preferredWidth() = 0;
    virtual float preferredHeight() = 0;

    void Reflect(FieldVisitor& v) override;

    // What a layout reads from a child: its LayoutElement, else a nested group's or a text's
    // preferred size, else its current rectangle.
    static float PreferredWidthOf(RectTransform* child);
    static float PreferredHeightOf(RectTransform* child);

protected:
    std::vector<RectTransform*> LayoutChildren() const;
    // Sets a child's rectangle by its top-left corner inside this group's rectangle.
    void Place(RectTransform* child, float x, float yFromTop, float w, float h);

private:
    UIPartStamp stamp_;
};

class HorizontalLayoutGroup final : public LayoutGroup {
public:
    float spacing = 0;
    bool childControlWidth = false, childControlHeight = false;
    bool childForceExpandWidth = false, childForceExpandHeight = false;

    void SetLayout() override;
    float preferredWidth() override;
    float preferredHeight() override;
    void Reflect(FieldVisitor& v) override;
};

class GridLayoutGroup final : public LayoutGroup {
public:
    enum class Constraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };
    Vector2 cellSize{100, 100};
    Vector2 spacing;
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;

    void SetLayout() override;
    float preferredWidth() override;
    float preferredHeight() override;
    void Reflect(FieldVisitor& v) override;

    // Columns and rows for `count` cells in this group's current width.
    void GridSize(int count, int& columns, int& rows);
};

}  // namespace Engine
