#pragma once
// A handle on a native class looked up by name, as the game holds one: static methods and
// fields, and New for objects. Looking up a class that does not exist does not throw: the
// handle is empty and every call through it answers NativeError::ClassNotFound.
//
//     NativeClass utils("com.orvik.devicenative.Utils");
//     bool hms = utils.GetStatic("instance").Call("IsHmsOnly").AsBool().value_or(false);

#include <memory>
#include <string>
#include <string_view>

#include "platform/NativeClassDef.h"
#include "platform/NativeValue.h"

namespace Platform {

class NativeClass {
public:
    explicit NativeClass(std::string_view name);

    const std::string& name() const { return name_; }
    // The class was registered when the handle was made.
    bool exists() const { return def_ != nullptr; }

    NativeResult CallStatic(std::string_view method, const NativeArgs& args = {}) const;
    template <class... T, std::enable_if_t<kLooseArgs<T...>, int> = 0>
    NativeResult CallStatic(std::string_view method, T&&... args) const {
        return CallStatic(method, Args(std::forward<T>(args)...));
    }
    NativeResult GetStatic(std::string_view field) const;
    // Makes an object of the class.
    NativeResult New(const NativeArgs& args = {}) const;

private:
    std::string name_;
    // Held like a native global reference: the handle keeps working if the class is
    // unregistered later.
    std::shared_ptr<const NativeClassDef> def_;
};

}  // namespace Platform
