/*
 * Coroutines that wait, then call fn once. Parameters are taken by value so they survive the
 * suspension; whatever fn points to must still be alive when it runs.
 */
#include "sdk/Delayed.h"

namespace Tessaro::HyperCasual::Delayed {

Engine::Routine EndOfFrame(std::function<void()> fn) {
    co_await Engine::Wait::EndOfFrame();
    fn();
}

Engine::Routine Realtime(float seconds, std::function<void()> fn) {
    co_await Engine::Wait::SecondsRealtime(seconds);
    fn();
}

Engine::Routine EndOfFrameThenRealtime(float seconds, std::function<void()> fn) {
    co_await Engine::Wait::EndOfFrame();
    co_await Engine::Wait::SecondsRealtime(seconds);
    fn();
}

}  // namespace Tessaro::HyperCasual::Delayed
