// libFuzzer harness for native callback messages: (object name, method, text) as a platform
// callback hands them over, queued to the main thread and delivered to a named object. The input
// is the three parts separated by NUL bytes. Several objects share names, some do not listen,
// some are inactive; the remote configuration receiver reads its JSON text. A message reaches
// exactly one listener, active, of that name and registered for that method, with its text
// unchanged; it is dropped only when there is no such listener.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Behaviour.h"
#include "engine/core/Console.h"
#include "engine/core/EngineLoop.h"
#include "engine/core/GameObject.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/Messages.h"
#include "engine/core/SceneManager.h"
#include "engine/data/JsonNesting.h"
#include "sdk/FirebaseRemoteConfig.h"

namespace {
struct Received {
    const Engine::GameObject* object = nullptr;
    std::string method, argument;
};
std::vector<Received> gReceived;

// Listens for the methods it is given and records what arrives.
class Listener final : public Engine::Behaviour {
public:
    void Listen(std::vector<std::string> methods) {
        for (auto& m : methods)
            RegisterMessage(m, [this, m](const std::string& argument) {
                gReceived.push_back({gameObject(), m, argument});
            });
    }
};
// Listens for nothing: an object of a wanted name that must not swallow the call.
class Deaf final : public Engine::Behaviour {};

struct Expected {
    std::string name;
    std::vector<std::string> methods;
    Engine::GameObject* object;
};
std::vector<Expected> gListeners;
Engine::GameObject* gRemoteConfig = nullptr;

Engine::GameObject* Make(std::string name, std::vector<std::string> methods, bool active,
                         Engine::Transform* parent = nullptr) {
    Engine::GameObject* go = Engine::GameObject::Create(name, parent);
    if (methods.empty()) {
        go->AddComponent<Deaf>();
    } else {
        go->AddComponent<Listener>()->Listen(methods);
        gListeners.push_back({name, methods, go});
    }
    go->SetActive(active);
    return go;
}

bool CanTake(const Expected& e, std::string_view name, std::string_view method) {
    if (e.name != name || !e.object->activeInHierarchy()) return false;
    for (const auto& m : e.methods)
        if (m == method) return true;
    return false;
}

void CheckRemoteConfig(const std::string& argument,
                       const Tessaro::HyperCasual::PropertyList::Dictionary& before) {
    using Tessaro::HyperCasual::FirebaseRemoteConfig;
    // Taken: a JSON object of at most 1 MiB that nests no deeper than its values can be kept.
    const bool fits = argument.size() <= FirebaseRemoteConfig::kMaxJsonBytes &&
                      Engine::JsonNesting::Within(argument);
    nlohmann::json doc = fits ? nlohmann::json::parse(argument, nullptr, false) : nlohmann::json();
    const bool taken = argument.empty() || (fits && !doc.is_discarded() && doc.is_object());
    if (!taken || argument.empty()) {
        // Refused (or nothing sent): the values stay as they were.
        for (const auto& [k, v] : before)
            if (FirebaseRemoteConfig::GetValueForKey(k) != v) __builtin_trap();
        return;
    }
    for (auto& [k, v] : doc.items()) {
        const std::string* got = FirebaseRemoteConfig::FindValue(k);
        if (!got || *got != (v.is_string() ? v.get<std::string>() : v.dump())) __builtin_trap();
    }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Engine::Console::SetEcho(false);
    Engine::EngineLoop::Reset();
    Engine::SceneManager::CreateScene("Fuzz");
    Engine::MainThreadQueue::BindMainThread();
    // First in breadth-first order: a deaf object of the name, and an inactive listener.
    Make("Receiver", {}, true);
    Make("Receiver", {"OnA", "OnB"}, false);
    Engine::GameObject* holder = Make("Holder", {}, true);
    Make("Receiver", {"OnA"}, true);
    Make("Receiver", {"OnB", "OnC"}, true, holder->transform());
    Make("Other", {"OnA"}, true);
    Make("", {"OnA"}, true);
    gRemoteConfig =
        Engine::GameObject::Create(Tessaro::HyperCasual::FirebaseRemoteConfig::kObjectName);
    gRemoteConfig->AddComponent<Tessaro::HyperCasual::FirebaseRemoteConfig>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t first = input.find('\0');
    std::string_view name = input.substr(0, first);
    std::string_view method, argument;
    if (first != std::string_view::npos) {
        std::string_view rest = input.substr(first + 1);
        size_t second = rest.find('\0');
        method = rest.substr(0, second);
        if (second != std::string_view::npos) argument = rest.substr(second + 1);
    }

    bool someoneListens = false;
    for (const auto& e : gListeners) someoneListens |= CanTake(e, name, method);
    auto before = Tessaro::HyperCasual::FirebaseRemoteConfig::instance()->values();

    // The platform's way in: from any thread to the queue, delivered at the next drain.
    gReceived.clear();
    Engine::Messages::Send(name, method, std::string(argument));
    Engine::MainThreadQueue::Drain();

    if (name == Tessaro::HyperCasual::FirebaseRemoteConfig::kObjectName &&
        method == "ConfigJsonReceiver") {
        CheckRemoteConfig(std::string(argument), before);
        return 0;
    }
    if (gReceived.size() != (someoneListens ? 1u : 0u)) __builtin_trap();
    if (someoneListens) {
        const Received& r = gReceived.front();
        if (r.method != method || r.argument != argument) __builtin_trap();
        bool fits = false;
        for (const auto& e : gListeners) fits |= e.object == r.object && CanTake(e, name, method);
        if (!fits) __builtin_trap();
    }
    return 0;
}
