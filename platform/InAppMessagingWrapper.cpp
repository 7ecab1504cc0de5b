/*
 * Keeps the state of the messaging plug-in and offers it as a native class. The registration at
 * the end runs during static initialisation and ties the native method names to functions that set
 * or use the shared state under its mutex. TriggerEvent reads that state to decide whether a
 * message goes out, and does nothing until "initialize" has been called.
 */
#include "platform/InAppMessagingWrapper.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "engine/core/Messages.h"
#include "platform/NativeClassBuilder.h"

namespace Platform {
namespace {
struct State {
    std::mutex mutex;
    bool initialized = false;
    bool suppressed = false;
    // Empty until the setter is called, which keeps "not chosen" apart from false. TriggerEvent
    // does not consult it.
    std::optional<bool> collection;
};
State& S() {
    static State s;
    return s;
}
}  // namespace

void InAppMessagingWrapper::TriggerEvent(const std::string& name) {
    {
        std::lock_guard lock(S().mutex);
        if (!S().initialized || S().suppressed) return;
    }
    // The lock is released by now, so a receiver that calls back into this class cannot deadlock
    // on the mutex. The replace handler swaps invalid UTF-8 in the name for U+FFFD, where the
    // default would throw.
    Engine::Messages::Send(
        kProxyName, "OnMessageReceived",
        nlohmann::json{{"campaign", "test"}, {"trigger", name}, {"title", "Test message"}}.dump(
            -1, ' ', false, nlohmann::json::error_handler_t::replace));
}

bool InAppMessagingWrapper::initialized() {
    std::lock_guard lock(S().mutex);
    return S().initialized;
}
bool InAppMessagingWrapper::suppressed() {
    std::lock_guard lock(S().mutex);
    return S().suppressed;
}
std::optional<bool> InAppMessagingWrapper::dataCollectionEnabled() {
    std::lock_guard lock(S().mutex);
    return S().collection;
}
void InAppMessagingWrapper::ResetForTesting() {
    std::lock_guard lock(S().mutex);
    S().initialized = false;
    S().suppressed = false;
    S().collection.reset();
}

namespace {
const bool registered =
    NativeClassBuilder<>(InAppMessagingWrapper::kClassName)
        .Constant("ENGINE_GAME_OBJECT", std::string(InAppMessagingWrapper::kProxyName))
        .StaticMethod("initialize",
                      [] {
                          std::lock_guard lock(S().mutex);
                          S().initialized = true;
                      })
        .StaticMethod("triggerEvent", &InAppMessagingWrapper::TriggerEvent)
        .StaticMethod("setMessagesSuppressed",
                      [](bool value) {
                          std::lock_guard lock(S().mutex);
                          S().suppressed = value;
                      })
        .StaticMethod("setAutomaticDataCollectionEnabled",
                      [](bool value) {
                          std::lock_guard lock(S().mutex);
                          S().collection = value;
                      })
        .Register();
}  // namespace

}  // namespace Platform
