/*
 * Keeps the process-wide table of native classes by name and reports failed calls. Register and
 * Unregister take the table's lock exclusively, while Find and ClassNames share it. Report uses a
 * separate mutex for the set of faults already logged, so it does not hold up lookups.
 * ScopedNativeClass ties one registration to an object's lifetime.
 */
#include "platform/NativeBridge.h"

#include <mutex>
#include <set>
#include <shared_mutex>
#include <unordered_map>

#include "engine/core/Console.h"
#include "platform/DesktopActivity.h"

namespace Platform {
namespace {
struct Registry {
    std::shared_mutex mutex;
    // std::less<> lets find take a string_view without building a string.
    std::map<std::string, std::shared_ptr<const NativeClassDef>, std::less<>> classes;
    std::mutex loggedMutex;
    std::set<std::string> logged;
};

Registry& R() {
    // Never destroyed: stand-ins register from static initialisers of shared libraries and
    // may be looked up while other statics are torn down.
    static auto* r = new Registry;
    return *r;
}
}  // namespace

bool NativeBridge::Register(std::shared_ptr<const NativeClassDef> def) {
    if (!def || def->name.empty()) {
        Engine::Console::LogError("Native bridge: a class without a name cannot be registered");
        return false;
    }
    std::unique_lock lock(R().mutex);
    auto [it, added] = R().classes.try_emplace(def->name, def);
    // Nothing after this needs the table, so the error is logged without holding the lock.
    lock.unlock();
    if (!added)
        Engine::Console::LogError("Native bridge: class '" + def->name +
                                  "' is already registered; the second declaration is ignored");
    return added;
}

bool NativeBridge::Unregister(std::string_view name) {
    std::unique_lock lock(R().mutex);
    auto it = R().classes.find(name);
    if (it == R().classes.end()) return false;
    R().classes.erase(it);
    return true;
}

// The caller gets shared ownership, so the definition stays alive even if Unregister removes it
// meanwhile.
std::shared_ptr<const NativeClassDef> NativeBridge::Find(std::string_view name) {
    std::shared_lock lock(R().mutex);
    auto it = R().classes.find(name);
    return it == R().classes.end() ? nullptr : it->second;
}

std::vector<std::string> NativeBridge::ClassNames() {
    std::shared_lock lock(R().mutex);
    std::vector<std::string> names;
    names.reserve(R().classes.size());
    for (const auto& [name, def] : R().classes) names.push_back(name);
    return names;
}

NativeObjectPtr NativeBridge::CurrentActivity() {
    return DesktopActivity::Shared();
}

NativeResult NativeBridge::Report(NativeResult failure, std::string_view className,
                                  std::string_view member) {
    if (failure.ok()) return failure;
    std::string where(className);
    if (!member.empty()) where += "." + std::string(member);
    failure.message = where + ": " + failure.message;

    // A missing class is one fault however many of its members are asked for.
    std::string key =
        std::string(ToString(failure.error)) + "|" +
        (failure.error == NativeError::ClassNotFound ? std::string(className) : where);
    // Two members of a missing class share one key and are logged once; a BadArguments failure on
    // both of them gives two keys and two warnings.
    bool first;
    {
        std::lock_guard lock(R().loggedMutex);
        first = R().logged.insert(std::move(key)).second;
    }
    if (first)
        Engine::Console::LogWarning(std::string("Native bridge: ") + ToString(failure.error) +
                                    ": " + failure.message);
    // The message carries the class and member prefix whether or not it was logged.
    return failure;
}

// name_ is copied before def is moved away in the body.
ScopedNativeClass::ScopedNativeClass(std::shared_ptr<const NativeClassDef> def)
    : name_(def ? def->name : std::string()) {
    registered_ = NativeBridge::Register(std::move(def));
}

ScopedNativeClass::~ScopedNativeClass() {
    // If the name was already taken, the class in the table belongs to someone else and must stay.
    if (registered_) NativeBridge::Unregister(name_);
}

}  // namespace Platform
