#pragma once
// Base of a service that finishes initialising later: its Initialize(callback) reports the
// result when it has one (possibly in a later frame), and the registry waits for it.
//
// Subclasses that override Initialize(callback) hide the registry's Initialize(); call it
// through ICoreServiceBase or add `using AsyncCoreService::Initialize;`.
//
// The registry's tear-down waits for the Deinitialize callback (with a bound, see
// CoreInitializer). A callback that comes after the service was destroyed does nothing.

#include <functional>
#include <memory>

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
    // The callbacks handed out hold this weakly: they do nothing once the service is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Talvane
