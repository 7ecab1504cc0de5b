#pragma once
// A handler bound in a content file: "call method M with argument A on object O". The target
// object's behaviours expose M through Behaviour::RegisterMessage; a call whose target or
// method is missing is logged once and skipped.

#include <string>
#include <vector>

#include "engine/core/GameObject.h"

namespace Engine {

class FieldVisitor;
class GameObject;

struct PersistentCall {
    Ref<GameObject> target;
    std::string method;
    std::string argument;
    bool reported = false;

    void Reflect(FieldVisitor& v);
    // Returns whether some behaviour of the target handled it.
    bool Invoke(const std::string& dynamicArgument = {});
};

void InvokeAll(std::vector<PersistentCall>& calls, const std::string& dynamicArgument = {});

}  // namespace Engine
