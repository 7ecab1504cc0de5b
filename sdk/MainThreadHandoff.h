#pragma once
// Hands an SDK callback from whatever thread it arrived on to the main thread, where it runs
// on the adapter only if the adapter still exists. The callback thread never touches the
// adapter or any other engine object: it copies a plain handle and posts.

#include <functional>

#include "engine/core/MainThreadQueue.h"
#include "engine/core/Object.h"

namespace Tessaro::HyperCasual {

template <class T>
class MainThreadHandoff {
public:
    MainThreadHandoff() = default;
    // Main thread: remembers which object the callbacks are for.
    explicit MainThreadHandoff(T* target)
        : handle_(target ? target->Handle() : Engine::ObjectHandle{}) {}

    // Any thread.
    void Post(std::function<void(T&)> fn) const {
        Engine::MainThreadQueue::Post([h = handle_, fn = std::move(fn)] {
            if (T* t = Engine::Ref<T>::FromHandleUnchecked(h).Get()) fn(*t);
        });
    }

private:
    Engine::ObjectHandle handle_;
};

}  // namespace Tessaro::HyperCasual
