#pragma once
// Marks the particle system the skirt plays when it grows.

#include "engine/core/Component.h"

namespace Game {

class SparkleSystemFindRenderer final : public Engine::Component {};

}  // namespace Game
