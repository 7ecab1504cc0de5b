#pragma once
// A device, script or bot that feeds input. Polled once at the start of every frame.

#include <vector>

#include "engine/input/InputEvent.h"

namespace Engine {

class IInputSource {
public:
    virtual ~IInputSource() = default;
    // Appends what happened since the last poll.
    virtual void Poll(std::vector<InputEvent>& out) = 0;
};

}  // namespace Engine
