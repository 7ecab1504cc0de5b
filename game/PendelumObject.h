#pragma once
// A swinging weight that cuts the skirt once; its swing is an ElementMotion beside it.

#include "game/DamageGameplayElement.h"

namespace Game {

class PendelumObject final : public DamageGameplayElement {
protected:
    void OnTrigger() override {}
};

}  // namespace Game
