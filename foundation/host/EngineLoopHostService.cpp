/*
 * Creates the persistent host object and relays its engine callbacks to the service's events.
 * Routines and timed calls run as coroutines on the same behaviour. EnsureBehaviour is the one
 * place that creates it, while the other paths tolerate its absence. The behaviour's back pointer
 * is cleared before either side goes away through the service.
 */
#include "foundation/host/EngineLoopHostService.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "foundation/core/ServiceRegistry.h"
#include "foundation/utility/ThreadUtility.h"

namespace Talvane {

TALVANE_SERVICE_INTERFACE(IEngineLoopHostService, IEngineLoopHostService::FullName,
                          .typeKey = "servicesFacade/servicesConfig/engineLoopHostServiceType",
                          .defaultType = EngineLoopHostService::FullName,
                          .failCoreInitializationOnServiceInitializationFail = true,
                          .coreSlot = "EngineLoopHost");
static const Initialization::ServiceRegistrar<EngineLoopHostService, IEngineLoopHostService>
    registrar{EngineLoopHostService::FullName, {.requiredServices = {}}};

namespace {
// The callback is taken by value, so the coroutine keeps its own copy while it waits.
Engine::Routine AfterSeconds(float seconds, bool realtime, std::function<void()> callback) {
    if (realtime) {
        co_await Engine::Wait::SecondsRealtime(seconds);
    } else {
        co_await Engine::Wait::Seconds(seconds);
    }
    callback();
}

Engine::Routine ThenComplete(Engine::Routine routine, std::function<void()> completion) {
    // The completion is reached only if the inner routine finishes; stopping the outer coroutine
    // while it waits here skips it.
    co_await std::move(routine);
    completion();
}
}  // namespace

void EngineLoopHostBehaviour::Update() {
    // A behaviour without a service does nothing, so it does not run the awaiting callbacks
    // either.
    if (!host) return;
    host->updated_.Invoke();
    // Runs after the event, so callbacks that Updated handlers queue from this thread can already
    // be waiting here.
    Utility::ThreadUtility::InvokeAwaitingCallbacks();
}
void EngineLoopHostBehaviour::LateUpdate() {
    if (host) host->lateUpdated_.Invoke();
}
void EngineLoopHostBehaviour::OnApplicationPause(bool paused) {
    if (host) host->paused_.Invoke(paused);
}
void EngineLoopHostBehaviour::OnApplicationFocus(bool focused) {
    if (host) host->focused_.Invoke(focused);
}
void EngineLoopHostBehaviour::OnApplicationQuit() {
    if (host) host->quitting_.Invoke();
}
void EngineLoopHostBehaviour::OnDisable() {
    if (host) host->disabled_.Invoke();
}

EngineLoopHostService::~EngineLoopHostService() {
    // The engine object can outlive the service, and its later callbacks must not reach a
    // destroyed host.
    if (auto* b = behaviour_.Get()) b->host = nullptr;
}

EngineLoopHostBehaviour* EngineLoopHostService::EnsureBehaviour() {
    if (auto* b = behaviour_.Get()) return b;
    // Straight into the persistent scene: the host may start before any scene is loaded.
    Engine::GameObject* object =
        Engine::SceneManager::PersistentScene()->CreateRoot(HostObjectName);
    auto* b = object->AddComponent<EngineLoopHostBehaviour>();
    // The back pointer is what switches relaying on; until it is set, the callbacks return without
    // effect.
    b->host = this;
    behaviour_ = b;
    return b;
}

void EngineLoopHostService::InitializeService() {
    EnsureBehaviour();
}

void EngineLoopHostService::DeinitializeService() {
    if (auto* b = behaviour_.Get()) {
        // Cleared before Destroy, so callbacks the object still gets while being destroyed, such
        // as OnDisable, are not relayed.
        b->host = nullptr;
        Engine::Object::Destroy(b->gameObject());
    }
    behaviour_ = nullptr;
}

Engine::RoutineHandle EngineLoopHostService::StartRoutine(Engine::Routine routine,
                                                          std::function<void()> completion) {
    // Makes the object when needed, so a routine can start even if the host object is gone.
    EngineLoopHostBehaviour* b = EnsureBehaviour();
    if (completion)
        return b->StartCoroutine(ThenComplete(std::move(routine), std::move(completion)));
    return b->StartCoroutine(std::move(routine));
}

void EngineLoopHostService::StopRoutine(const Engine::RoutineHandle& handle) {
    if (auto* b = behaviour_.Get()) b->StopCoroutine(handle);
}

Engine::RoutineHandle EngineLoopHostService::CallAfter(float seconds,
                                                       std::function<void()> callback,
                                                       bool realtime) {
    // With no callback nothing is scheduled and the handle is empty.
    if (!callback) return {};
    return EnsureBehaviour()->StartCoroutine(AfterSeconds(seconds, realtime, std::move(callback)));
}

}  // namespace Talvane
