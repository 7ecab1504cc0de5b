#pragma once
// Automatic placement of children: a horizontal row (with preferred width, spacing and
// sibling order) and a grid of cells. Inactive children and children with a LayoutElement
// that ignores layout keep their own place. Layout runs top-down every frame (UISystem).

#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/RectOffset.h"
#include "engine/ui/TextAnchor.h"
#include "engine/ui/UINode.h"

namespace Engine {

class RectTransform;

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

}  // namespace Engine

// Kept for code that reaches the element and the concrete groups through this header.
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/LayoutElement.h"
