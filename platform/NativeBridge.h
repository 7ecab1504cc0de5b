#pragma once
// The registry of native classes the game reaches by name, and the failure reporting every
// bridge call shares. Thread-safe: classes may be registered and looked up from any thread.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/NativeClassDef.h"
#include "platform/NativeValue.h"

namespace Platform {

class NativeBridge {
public:
    // Adds a class. False (with a logged error) when the name is empty or already taken:
    // two stand-ins for one class would make the answer depend on load order.
    static bool Register(std::shared_ptr<const NativeClassDef> def);
    // Removes a class; objects already made keep working only through calls that do not need
    // the declaration (their methods then fail with MethodNotFound). For tests.
    static bool Unregister(std::string_view name);
    // Null when no class of that name is registered (nothing is logged: callers use
    // NativeClass, which reports).
    static std::shared_ptr<const NativeClassDef> Find(std::string_view name);
    static std::vector<std::string> ClassNames();

    // The activity the application runs in, as the platform hands it to the engine: the
    // object through which the package manager, the launch intent and other activities are
    // reached. Always the same object.
    static NativeObjectPtr CurrentActivity();

    // Logs a failed call once per (kind, class, member) as a warning and returns the result
    // unchanged. Every failure of a bridge call goes through here.
    static NativeResult Report(NativeResult failure, std::string_view className,
                               std::string_view member);
};

// Registers a class for as long as the object lives (a test's own classes).
class ScopedNativeClass {
public:
    explicit ScopedNativeClass(std::shared_ptr<const NativeClassDef> def);
    ~ScopedNativeClass();
    ScopedNativeClass(const ScopedNativeClass&) = delete;
    ScopedNativeClass& operator=(const ScopedNativeClass&) = delete;
    bool registered() const { return registered_; }

private:
    std::string name_;
    bool registered_ = false;
};

}  // namespace Platform
