#pragma once
// Small delayed routines the adapters start on their objects: run something at the end of the
// frame, or after seconds of real time (unaffected by the game's time scale, which is 0 while
// a rewarded video plays).

#include <functional>

#include "engine/core/Routine.h"

namespace Tessaro::HyperCasual::Delayed {

Engine::Routine EndOfFrame(std::function<void()> fn);
Engine::Routine Realtime(float seconds, std::function<void()> fn);
// The end of the frame, then `seconds` of real time.
Engine::Routine EndOfFrameThenRealtime(float seconds, std::function<void()> fn);

}  // namespace Tessaro::HyperCasual::Delayed
