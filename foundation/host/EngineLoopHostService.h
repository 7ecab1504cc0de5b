/*
 * Splits the host in two: a behaviour that receives the engine's callbacks and a service that owns
 * the events and starts the routines. The behaviour points back to the service, and the service
 * holds a reference that turns null when the engine destroys the object. Subscribers therefore
 * deal only with the service.
 */
#pragma once
// The engine-loop host: one persistent object whose behaviour relays the engine's frame to
// framework code.

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "foundation/core/CoreService.h"
#include "foundation/host/IEngineLoopHostService.h"

namespace Talvane {

class EngineLoopHostService;

class EngineLoopHostBehaviour : public Engine::Behaviour {
public:
    // Not owned. The service sets it after adding the component and clears it on tear-down and in
    // its destructor; null means callbacks are ignored.
    EngineLoopHostService* host = nullptr;
    void Update() override;
    void LateUpdate() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationFocus(bool focused) override;
    void OnApplicationQuit() override;
    void OnDisable() override;
};

class EngineLoopHostService : public CoreService, public IEngineLoopHostService {
public:
    static constexpr const char* FullName = "Talvane.EngineLoopHostService";
    static constexpr const char* HostObjectName = "Talvane.EngineLoopHost";
    // Detaches the behaviour but does not destroy its object; DeinitializeService does that.
    ~EngineLoopHostService() override;

    Engine::Event<>& Updated() override { return updated_; }
    Engine::Event<>& LateUpdated() override { return lateUpdated_; }
    Engine::Event<bool>& ApplicationPaused() override { return paused_; }
    Engine::Event<bool>& ApplicationFocused() override { return focused_; }
    Engine::Event<>& ApplicationQuitting() override { return quitting_; }
    Engine::Event<>& Disabled() override { return disabled_; }

    Engine::RoutineHandle StartRoutine(Engine::Routine routine,
                                       std::function<void()> completion = {}) override;
    void StopRoutine(const Engine::RoutineHandle& handle) override;
    Engine::RoutineHandle CallAfter(float seconds, std::function<void()> callback,
                                    bool realtime = false) override;
    // Timed calls are ordinary coroutines on the host, so stopping the routine cancels the call.
    void CancelCall(const Engine::RoutineHandle& handle) override { StopRoutine(handle); }

    // The host's behaviour; null before initialisation or after its object was destroyed.
    EngineLoopHostBehaviour* Behaviour() const { return behaviour_.Get(); }

protected:
    void InitializeService() override;
    void DeinitializeService() override;

private:
    // Lets the behaviour raise the private events directly.
    friend class EngineLoopHostBehaviour;
    // The engine may have destroyed the object (a reset): make a new one.
    EngineLoopHostBehaviour* EnsureBehaviour();

    // The events live here and not in the behaviour, so subscriptions survive when the host object
    // is destroyed and made anew.
    Engine::Event<> updated_, lateUpdated_, quitting_, disabled_;
    Engine::Event<bool> paused_, focused_;
    Engine::Ref<EngineLoopHostBehaviour> behaviour_;
};

}  // namespace Talvane
