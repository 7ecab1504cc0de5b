/*
 * Returns the clocks, steps and time scale to their starting values; target frame rate and
 * maximumDeltaTime_ stay.
 */
#include "engine/core/Time.h"

namespace Engine {

void Time::Reset() {
    deltaTime_ = 0.0f;
    unscaledDeltaTime_ = 0.0f;
    fixedDeltaTime_ = 0.02f;
    timeScale_ = 1.0f;
    time_ = 0.0;
    unscaledTime_ = 0.0;
    fixedTime_ = 0.0;
    realtime_ = 0.0;
    frameCount_ = 0;
    inFixedStep_ = false;
}

}  // namespace Engine
