#pragma once
// Clips everything below it to its rectangle, for drawing and for pointer hits alike (the
// viewport of a scroll view).

#include "engine/core/Component.h"
#include "engine/ui/UINode.h"

namespace Engine {

class RectMask2D final : public Component {
    UIPartStamp stamp_;
};

}  // namespace Engine
