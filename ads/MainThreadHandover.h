#pragma once
// Runs an event's handling on the main thread: at once when the event came there, else in the
// main-thread queue's next drain, and then only if `owner` still exists.

#include <functional>
#include <utility>

#include "engine/core/MainThreadQueue.h"
#include "engine/core/Object.h"

namespace Game {

template <class T>
void OnMainThread(T* owner, std::function<void()> work) {
    if (Engine::MainThreadQueue::IsMainThread()) {
        work();
        return;
    }
    Engine::MainThreadQueue::Post([self = Engine::Ref<T>(owner), work = std::move(work)] {
        if (self) work();
    });
}

}  // namespace Game
