/*
 * Passes a text argument to the behaviours on a named object that registered a handler for the
 * method. Send packs the call into a closure for MainThreadQueue; when the queue runs it, Deliver
 * finds a listening object and calls its handlers in turn. The closure ignores Deliver's result,
 * so a sender learns of a failed delivery through the logged warning.
 */
#include "engine/core/Messages.h"

#include "engine/core/Behaviour.h"
#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/MainThreadQueue.h"

namespace Engine {
namespace {
bool Listens(const GameObject& object, std::string_view method) {
    for (auto* b : object.GetComponents<Behaviour>())
        if (b->FindMessage(method)) return true;
    return false;
}
}  // namespace

void Messages::Send(std::string_view objectName, std::string_view method, std::string argument) {
    // The closure owns copies of both names, since the views may point at text that is gone by the
    // time it runs.
    MainThreadQueue::Post([name = std::string(objectName), m = std::string(method),
                           arg = std::move(argument)] { Deliver(name, m, arg); });
}

bool Messages::Deliver(std::string_view objectName, std::string_view method,
                       const std::string& argument) {
    GameObject* target = GameObject::Find(
        objectName, [method](const GameObject& object) { return Listens(object, method); });
    if (!target) {
        // This second lookup, without the filter, just selects which warning fits.
        if (GameObject::Find(objectName))
            Console::LogWarning("No receiver for message " + std::string(method) + " on '" +
                                std::string(objectName) + "'");
        else
            Console::LogWarning("Message " + std::string(method) + " to missing object '" +
                                std::string(objectName) + "' dropped");
        return false;
    }
    bool delivered = false;
    for (auto* b : target->GetComponents<Behaviour>()) {
        if (const auto* handler = b->FindMessage(method)) {
            auto call = *handler;  // the handler may register more messages on b
            call(argument);
            delivered = true;
        }
    }
    return delivered;
}

}  // namespace Engine
