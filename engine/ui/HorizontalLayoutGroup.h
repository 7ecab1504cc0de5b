#pragma once
// A row of children: preferred widths, spacing, sibling order.

#include "engine/ui/LayoutGroup.h"

namespace Engine {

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

}  // namespace Engine
