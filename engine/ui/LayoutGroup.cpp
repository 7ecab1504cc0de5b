#include "engine/ui/LayoutGroup.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UINode.h"

namespace Engine {

BILLOW_COMPONENT(LayoutElement);
BILLOW_COMPONENT(HorizontalLayoutGroup);
BILLOW_COMPONENT(GridLayoutGroup);

void RectOffset::Reflect(FieldVisitor& v) {
    v.Field("left", left);
    v.Field("right", right);
    v.Field("top", top);
    v.Field("bottom", bottom);
}

void LayoutElement::Reflect(FieldVisitor& v) {
    v.Field("ignoreLayout", ignoreLayout);
    v.Field("preferredWidth", preferredWidth);
    v.Field("preferredHeight", preferredHeight);
}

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
    if (LayoutElement* le = node.element; le && le->enabled() && le->preferredWidth >= 0)
        return le->preferredWidth;
    if (LayoutGroup* g = node.layout; g && g->enabled()) return g->preferredWidth();
    if (Text* t = node.text; t && t->enabled()) return t->preferredWidth();
    return c->rect().width;
}

float LayoutGroup::PreferredHeightOf(RectTransform* c) {
    const UINode& node = UINode::Of(c->gameObject());
    if (LayoutElement* le = node.element; le && le->enabled() && le->preferredHeight >= 0)
        return le->preferredHeight;
    if (LayoutGroup* g = node.layout; g && g->enabled()) return g->preferredHeight();
    return c->rect().height;
}

void LayoutGroup::Place(RectTransform* child, float x, float yFromTop, float w, float h) {
    // Anchored at the top-left corner of this rectangle, so the numbers read like a page.
    child->anchorMin = child->anchorMax = {0, 1};
    child->sizeDelta = {w, h};
    child->SetAnchoredPosition({x + w * child->pivot.x, -(yFromTop + h * (1 - child->pivot.y))});
}

// [SECTION] Horizontal

float HorizontalLayoutGroup::preferredWidth() {
    auto kids = LayoutChildren();
    float w = float(padding.left + padding.right);
    for (size_t i = 0; i < kids.size(); ++i) w += PreferredWidthOf(kids[i]);
    if (kids.size() > 1) w += spacing * float(kids.size() - 1);
    return w;
}

float HorizontalLayoutGroup::preferredHeight() {
    float h = 0;
    for (RectTransform* k : LayoutChildren()) h = std::max(h, PreferredHeightOf(k));
    return h + float(padding.top + padding.bottom);
}

void HorizontalLayoutGroup::SetLayout() {
    RectTransform* self = UINode::Of(gameObject()).rect;
    if (!self) return;
    auto kids = LayoutChildren();
    if (kids.empty()) return;
    Rect r = self->rect();
    float innerW = r.width - padding.left - padding.right;
    float innerH = r.height - padding.top - padding.bottom;
    std::vector<float> widths, heights;
    float total = 0;
    for (RectTransform* k : kids) {
        widths.push_back(childControlWidth ? PreferredWidthOf(k) : k->rect().width);
        float h = childControlHeight ? PreferredHeightOf(k) : k->rect().height;
        if (childForceExpandHeight && childControlHeight) h = innerH;
        heights.push_back(h);
        total += widths.back();
    }
    total += spacing * float(kids.size() - 1);
    float extra = innerW - total;
    if (childForceExpandWidth && childControlWidth && extra > 0) {
        for (float& w : widths) w += extra / float(kids.size());
        extra = 0;
    }
    // Children wider than the row overflow on the sides the alignment says: both sides when
    // centred, the left when aligned right.
    int col = int(childAlignment) % 3, row = int(childAlignment) / 3;
    float x = padding.left + extra * 0.5f * float(col);
    for (size_t i = 0; i < kids.size(); ++i) {
        float freeH = innerH - heights[i];
        float y = padding.top + freeH * 0.5f * row;
        Place(kids[i], x, y, widths[i], heights[i]);
        x += widths[i] + spacing;
    }
}

void HorizontalLayoutGroup::Reflect(FieldVisitor& v) {
    LayoutGroup::Reflect(v);
    v.Field("spacing", spacing);
    v.Field("childControlWidth", childControlWidth);
    v.Field("childControlHeight", childControlHeight);
    v.Field("childForceExpandWidth", childForceExpandWidth);
    v.Field("childForceExpandHeight", childForceExpandHeight);
}

// [SECTION] Grid

void GridLayoutGroup::GridSize(int count, int& cols, int& rows) {
    if (count <= 0) {
        cols = rows = 0;
        return;
    }
    if (constraint == Constraint::FixedColumnCount) {
        cols = std::max(1, constraintCount);
        rows = (count + cols - 1) / cols;
    } else if (constraint == Constraint::FixedRowCount) {
        rows = std::max(1, constraintCount);
        cols = (count + rows - 1) / rows;
    } else {
        RectTransform* self = UINode::Of(gameObject()).rect;
        float w = self ? self->rect().width - padding.left - padding.right : 0;
        cols = std::max(1, int(std::floor((w + spacing.x + 0.001f) / (cellSize.x + spacing.x))));
        cols = std::min(cols, count);
        rows = (count + cols - 1) / cols;
    }
}

float GridLayoutGroup::preferredWidth() {
    int n = int(LayoutChildren().size());
    int cols = 0;
    if (constraint == Constraint::FixedColumnCount)
        cols = std::max(1, constraintCount);
    else if (constraint == Constraint::FixedRowCount)
        cols = (n + std::max(1, constraintCount) - 1) / std::max(1, constraintCount);
    else
        cols = int(std::ceil(std::sqrt(double(n))));
    if (cols <= 0) return float(padding.left + padding.right);
    return padding.left + padding.right + cols * cellSize.x + (cols - 1) * spacing.x;
}

float GridLayoutGroup::preferredHeight() {
    int cols = 0, rows = 0;
    GridSize(int(LayoutChildren().size()), cols, rows);
    if (rows <= 0) return float(padding.top + padding.bottom);
    return padding.top + padding.bottom + rows * cellSize.y + (rows - 1) * spacing.y;
}

void GridLayoutGroup::SetLayout() {
    RectTransform* self = UINode::Of(gameObject()).rect;
    if (!self) return;
    auto kids = LayoutChildren();
    int cols = 0, rows = 0;
    GridSize(int(kids.size()), cols, rows);
    if (cols == 0) return;
    Rect r = self->rect();
    float usedW = cols * cellSize.x + (cols - 1) * spacing.x;
    float usedH = rows * cellSize.y + (rows - 1) * spacing.y;
    float freeW = r.width - padding.left - padding.right - usedW;
    float freeH = r.height - padding.top - padding.bottom - usedH;
    int col = int(childAlignment) % 3, row = int(childAlignment) / 3;
    float x0 = padding.left + freeW * 0.5f * col;
    float y0 = padding.top + freeH * 0.5f * row;
    for (size_t i = 0; i < kids.size(); ++i) {
        int cx = int(i) % cols, cy = int(i) / cols;
        Place(kids[i], x0 + cx * (cellSize.x + spacing.x), y0 + cy * (cellSize.y + spacing.y),
              cellSize.x, cellSize.y);
    }
}

void GridLayoutGroup::Reflect(FieldVisitor& v) {
    LayoutGroup::Reflect(v);
    v.Field("cellSize", cellSize);
    v.Field("spacing", spacing);
    v.Field("constraint", constraint);
    v.Field("constraintCount", constraintCount);
}

}  // namespace Engine
