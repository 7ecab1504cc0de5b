#pragma once
// What a layout group reads from one child, overridden.

#include "engine/core/Component.h"
#include "engine/ui/UINode.h"

namespace Engine {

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

}  // namespace Engine
