/*
 * Lays children out in equal cells, filling each row from the left and the rows from the top.
 * GridSize turns a child count into columns and rows for SetLayout and preferredHeight, while
 * preferredWidth picks its own column count because it can't depend on the current width.
 * SetLayout aligns the block of cells as a whole inside the padding, then hands each child to
 * Place.
 */
#include "engine/ui/GridLayoutGroup.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Reflection.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/RectTransform.h"

namespace Engine {

BILLOW_COMPONENT(GridLayoutGroup);

void GridLayoutGroup::GridSize(int count, int& cols, int& rows) {
    if (count <= 0) {
        cols = rows = 0;
        return;
    }
    if (constraint == Constraint::FixedColumnCount) {
        cols = std::max(1, constraintCount);
        // Rounds up so a part-filled row still counts: 7 children in 3 columns give (7 + 2) / 3 =
        // 3 rows.
        rows = (count + cols - 1) / cols;
    } else if (constraint == Constraint::FixedRowCount) {
        rows = std::max(1, constraintCount);
        cols = (count + rows - 1) / rows;
    } else {
        RectTransform* self = UINode::Of(gameObject()).rect;
        float w = self ? self->rect().width - padding.left - padding.right : 0;
        // The last column has no gap after it, so one spacing is added to the width before
        // dividing: width 320, cells 100 and spacing 10 give 330.001 / 110, or 3 columns. The
        // 0.001 keeps float rounding from losing a column that fits exactly.
        cols = std::max(1, int(std::floor((w + spacing.x + 0.001f) / (cellSize.x + spacing.x))));
        // With fewer children than would fit, the block is only as wide as they are, so centring
        // works on real cells.
        cols = std::min(cols, count);
        rows = (count + cols - 1) / cols;
    }
}

float GridLayoutGroup::preferredWidth() {
    int n = int(LayoutChildren().size());
    int cols = 0;
    // The flexible case aims for a near-square grid: 7 children give ceil(2.65) = 3 columns.
    if (constraint == Constraint::FixedColumnCount)
        cols = std::max(1, constraintCount);
    else if (constraint == Constraint::FixedRowCount)
        cols = (n + std::max(1, constraintCount) - 1) / std::max(1, constraintCount);
    else
        cols = int(std::ceil(std::sqrt(double(n))));
    if (cols <= 0) return float(padding.left + padding.right);
    return padding.left + padding.right + cols * cellSize.x + (cols - 1) * spacing.x;
}

// In flexible mode the row count follows from the current width, so the width has to be set before
// this is read.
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
    // The alignment splits into thirds: a value of 5 gives col 2 and row 1, which puts all the
    // free width on the left and half the free height on top.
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
