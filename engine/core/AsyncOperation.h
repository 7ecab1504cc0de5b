#pragma once
// Work that finishes later (scene loads, web requests, downloads); a routine can co_await it.

#include <functional>
#include <memory>

#include "engine/core/Event.h"

namespace Engine {

class IAsyncOperation {
public:
    virtual ~IAsyncOperation() = default;
    virtual bool IsDone() const = 0;
    // 0..1; what it means is up to the operation.
    virtual float Progress() const = 0;
};

// A scene load or unload. Progress stops at 0.9 while activation is held back.
class AsyncOperation final : public IAsyncOperation {
public:
    bool IsDone() const override { return done_; }
    float Progress() const override { return progress_; }
    bool allowSceneActivation = true;
    // Raised once, on the main thread, when the operation completes.
    Event<AsyncOperation&> Completed;

    // Driven by the scene manager.
    void SetProgress(float p) { progress_ = p; }
    void Complete() {
        progress_ = 1.0f;
        done_ = true;
        Completed.Invoke(*this);
    }

private:
    bool done_ = false;
    float progress_ = 0.0f;
};

}  // namespace Engine
