/*
 * Holds what the concrete groups share: choosing which children take part, measuring them and
 * placing them. A group's SetLayout calls LayoutChildren, measures through the static functions,
 * then calls Place for each child.
 */
#include "engine/ui/LayoutGroup.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UINode.h"

namespace Engine {

void LayoutGroup::Reflect(FieldVisitor& v) {
    v.Field("padding", padding);
    v.Field("childAlignment", childAlignment);
}

std::vector<RectTransform*> LayoutGroup::LayoutChildren() const {
    std::vector<RectTransform*> out;
    if (!gameObject()) return out;
    for (auto& child : gameObject()->children()) {
        if (!child->activeSelf() || child->IsDestroying()) continue;
        const UINode& node = UINode::Of(child.get());
        if (LayoutElement* le = node.element; le && le->enabled() && le->ignoreLayout) continue;
        if (node.rect) out.push_back(node.rect);
    }
    return out;
}

float LayoutGroup::PreferredWidthOf(RectTransform* c) {
    const UINode& node = UINode::Of(c->gameObject());
    // A width of 0 is a real override; only a negative one falls through to the next source.
    if (LayoutElement* le = node.element; le && le->enabled() && le->preferredWidth >= 0)
        return le->preferredWidth;
    // A nested group measures its own children in turn, so this can recurse down the tree.
    if (LayoutGroup* g = node.layout; g && g->enabled()) return g->preferredWidth();
    if (Text* t = node.text; t && t->enabled()) return t->preferredWidth();
    return c->rect().width;
}

float LayoutGroup::PreferredHeightOf(RectTransform* c) {
    const UINode& node = UINode::Of(c->gameObject());
    if (LayoutElement* le = node.element; le && le->enabled() && le->preferredHeight >= 0)
        return le->preferredHeight;
    if (LayoutGroup* g = node.layout; g && g->enabled()) return g->preferredHeight();
    // Text has no case here: without an override or a group it counts at its current height.
    return c->rect().height;
}

void LayoutGroup::Place(RectTransform* child, float x, float yFromTop, float w, float h) {
    // Anchored at the top-left corner of this rectangle, so the numbers read like a page.
    child->anchorMin = child->anchorMax = {0, 1};
    // With both anchors on one point the parent's size adds nothing, so sizeDelta is the size
    // itself.
    child->sizeDelta = {w, h};
    // Converts the corner to the pivot and flips y to run up: a 100 by 40 child at (10, 20) with a
    // central pivot gets (60, -40).
    child->SetAnchoredPosition({x + w * child->pivot.x, -(yFromTop + h * (1 - child->pivot.y))});
}

}  // namespace Engine
