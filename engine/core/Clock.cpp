#include "engine/core/Clock.h"

#include <thread>

namespace Engine {

double RealClock::Now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void RealClock::SleepUntil(double seconds) {
    double wait = seconds - Now();
    if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
}

void SteppedRealClock::Advance(double seconds) {
    now_ += seconds;
    const double due = now_ + behind_;
    const double real = real_.Now();
    // A frame slower than a quarter second is not made up for by rushing the next ones.
    if (real - due > 0.25) behind_ = real - now_;
    real_.SleepUntil(now_ + behind_);
}

}  // namespace Engine
