#pragma once
// Children in a grid of equal cells.

#include "engine/core/Math.h"
#include "engine/ui/LayoutGroup.h"

namespace Engine {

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
