/*
 * Ties a behaviour's routines and message handlers to its lifetime. Delayed calls become routines
 * too, so they pass the same activity check in StartCoroutine before Routines takes them with this
 * behaviour as owner, and the destructor stops them through that ownership.
 */
#include "engine/core/Behaviour.h"

#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Lifecycle.h"
#include "engine/core/Routine.h"

namespace Engine {

Behaviour::~Behaviour() {
    Lifecycle::Unlist(this);
    Routines::StopAllOwnedBy(this);
}

RoutineHandle Behaviour::StartCoroutine(Routine routine) {
    // The component's own enabled flag is not checked, so a disabled behaviour on an active object
    // can still start routines.
    if (!gameObject_ || !gameObject_->activeInHierarchy() || IsDestroying()) {
        Console::LogWarning("Routine not started: '" + (gameObject_ ? gameObject_->GetName() : "") +
                                "' is inactive",
                            this);
        return RoutineHandle();
    }
    return Routines::Start(std::move(routine), this);
}

void Behaviour::StopCoroutine(const RoutineHandle& handle) {
    Routines::Stop(handle);
}

void Behaviour::StopAllCoroutines() {
    Routines::StopAllOwnedBy(this);
}

namespace {
// Takes fn by value so that it lives in the coroutine frame across the wait.
Routine InvokeAfter(std::function<void()> fn, float delay) {
    co_await Wait::Seconds(delay);
    fn();
}
}  // namespace

RoutineHandle Behaviour::Invoke(std::function<void()> fn, float delaySeconds) {
    return StartCoroutine(InvokeAfter(std::move(fn), delaySeconds));
}

void Behaviour::RegisterMessage(std::string method, MessageHandler handler) {
    messages_[std::move(method)] = std::move(handler);
}

// The pointer survives registration of other methods; registering the same name again replaces the
// handler behind it.
const Behaviour::MessageHandler* Behaviour::FindMessage(std::string_view method) const {
    auto it = messages_.find(std::string(method));
    return it == messages_.end() ? nullptr : &it->second;
}

}  // namespace Engine
