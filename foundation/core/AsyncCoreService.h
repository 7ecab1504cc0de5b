#pragma once
// Base of a service that finishes initialising later: its Initialize(callback) reports the
// result when it has one (possibly in a later frame), and the registry waits for it.
//
// Subclasses that override Initialize(callback) hide the registry's Initialize(); call it
// through ICoreServiceBase or add `using AsyncCoreService::Initialize;`.

#include <functional>

#include "engine/core/Event.h"
#include "foundation/core/ICoreServiceBase.h"

namespace Talvane {

class AsyncCoreService : public virtual ICoreServiceBase {
public:
    Engine::Event<> WillInitialize;
    Engine::Event<> InitializationSucceeded;
    Engine::Event<> InitializationFailed;
    Engine::Event<> WillDeinitialize;
    Engine::Event<> Deinitialized;

    bool IsInitialized() const override { return isInitialized_; }
    void Initialize() final;
    void Deinitialize() final;

protected:
    // Calls `callback` once with the result.
    virtual void Initialize(std::function<void(bool)> callback) = 0;
    // Calls `callback` once when done.
    virtual void Deinitialize(std::function<void()> callback) = 0;

private:
    bool isInitialized_ = false;
};

}  // namespace Talvane
