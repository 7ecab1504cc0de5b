#pragma once
// The store's 3D display of the character. The store screen is not part of the game yet; the
// display only shows and hides its object when the game enters and leaves the store.

#include "engine/core/Component.h"

namespace Game {

class StoreDisplayControl final : public Engine::Behaviour {
public:
    void Activate();
    void Deactivate();
};

}  // namespace Game
