#pragma once
// Base of every screen. The canvas manager shows and hides screens through these two calls and
// finds them by their exact class.

#include "engine/core/Component.h"

namespace Game {

class UICanvasElement : public Engine::Behaviour {
public:
    virtual void Activate() = 0;
    virtual void Deactivate() = 0;
};

}  // namespace Game
