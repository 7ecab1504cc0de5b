/*
 * Lays children out in one row, left to right in child order. SetLayout first measures every
 * child, then shares out or aligns the leftover width, then places them with a running x. The
 * preferred sizes come from the children's own preferred sizes, so groups can nest.
 */
#include "engine/ui/HorizontalLayoutGroup.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Reflection.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/RectTransform.h"

namespace Engine {

BILLOW_COMPONENT(HorizontalLayoutGroup);

float HorizontalLayoutGroup::preferredWidth() {
    auto kids = LayoutChildren();
    float w = float(padding.left + padding.right);
    for (size_t i = 0; i < kids.size(); ++i) w += PreferredWidthOf(kids[i]);
    // The size is unsigned, so without this test an empty row would wrap around to a huge gap
    // count.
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
        // A child is stretched to the inner height only if the group also controls heights;
        // otherwise it keeps its own.
        if (childForceExpandHeight && childControlHeight) h = innerH;
        heights.push_back(h);
        total += widths.back();
    }
    total += spacing * float(kids.size() - 1);
    float extra = innerW - total;
    // Spare width is split evenly: an inner width of 400 with 310 used gives three children 30
    // more each. Zeroing extra afterwards stops the alignment below from shifting a row that is
    // already full. A negative extra is kept, since children are not shrunk here.
    if (childForceExpandWidth && childControlWidth && extra > 0) {
        for (float& w : widths) w += extra / float(kids.size());
        extra = 0;
    }
    // Children wider than the row overflow on the sides the alignment says: both sides when
    // centred, the left when aligned right.
    int col = int(childAlignment) % 3, row = int(childAlignment) / 3;
    float x = padding.left + extra * 0.5f * float(col);
    for (size_t i = 0; i < kids.size(); ++i) {
        // Height is aligned per child, so children of different heights can each be centred or set
        // to the bottom on their own.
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

}  // namespace Engine
