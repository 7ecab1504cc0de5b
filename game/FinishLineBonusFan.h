#pragma once
// Marks the fan template that the bonus zone lays out.

#include "engine/core/Component.h"

namespace Game {

class FinishLineBonusFan final : public Engine::Component {};

}  // namespace Game
