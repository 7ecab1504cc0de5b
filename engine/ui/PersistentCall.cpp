/*
 * Delivers a bound call to every behaviour on the target that has a handler for the method, and
 * logs the first failure of each call. InvokeAll runs a list of them in order.
 */
#include "engine/ui/PersistentCall.h"

#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"

namespace Engine {

void PersistentCall::Reflect(FieldVisitor& v) {
    v.Field("target", target);
    v.Field("method", method);
    v.Field("argument", argument);
}

bool PersistentCall::Invoke(const std::string& dynamicArgument) {
    GameObject* go = target.Get();
    bool handled = false;
    if (go) {
        // An argument bound in the file wins over the one supplied by the caller.
        const std::string& arg = argument.empty() ? dynamicArgument : argument;
        // References are gathered before any handler runs, because a handler may add or destroy
        // components while the list is being walked; those gone by their turn are skipped.
        std::vector<Ref<Behaviour>> behaviours;
        for (auto& c : go->components())
            if (auto* b = dynamic_cast<Behaviour*>(c.get())) behaviours.emplace_back(b);
        for (auto& ref : behaviours) {
            Behaviour* b = ref.Get();
            if (!b) continue;
            if (const auto* handler = b->FindMessage(method)) {
                (*handler)(arg);
                handled = true;
            }
        }
    }
    if (!handled && !reported) {
        reported = true;
        Console::LogWarning("Bound call " + method + " found no receiver" +
                            (go ? " on '" + go->GetName() + "'" : std::string(" (no target)")));
    }
    return handled;
}

void InvokeAll(std::vector<PersistentCall>& calls, const std::string& dynamicArgument) {
    for (auto& c : calls) c.Invoke(dynamicArgument);
}

}  // namespace Engine
