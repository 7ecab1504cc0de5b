#pragma once
// Declares a native class for the bridge. A stand-in is one class deriving from NativeObject
// and one declaration in its .cpp:
//
//     const bool registered = NativeClassBuilder<DeviceUtils>("com.orvik.devicenative.Utils")
//                                 .StaticField("instance", &DeviceUtils::Shared)
//                                 .Method("IsHmsOnly", &DeviceUtils::IsHmsOnly)
//                                 .Register();
//
// Methods take and answer plain C++ values (bool, integers, floating point, text, optional,
// shared_ptr to a NativeObject, NativeValue) and the bridge checks the count and kinds of the
// arguments before the call; a function may also answer NativeResult to fail on its own, or
// take `const NativeArgs&` to read the arguments itself. An exception thrown by a method is
// caught by the bridge and answered as NativeError::Failed.

#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/NativeClassDef.h"
#include "platform/NativeObject.h"
#include "platform/internal/NativeBinding.h"

namespace Platform {

template <class T = NativeObject>
class NativeClassBuilder {
    static_assert(std::is_base_of_v<NativeObject, T>);

public:
    explicit NativeClassBuilder(std::string name) : def_(std::make_shared<NativeClassDef>()) {
        def_->name = std::move(name);
    }

    // What New(args...) runs: a callable taking the constructor's parameters and answering
    // the new object (a shared_ptr to T) or a NativeResult.
    template <class F>
    NativeClassBuilder& Constructor(F factory) {
        def_->constructor = Static(std::move(factory));
        return *this;
    }

    template <class F>
    NativeClassBuilder& StaticMethod(std::string name, F fn) {
        def_->staticMethods[std::move(name)] = Static(std::move(fn));
        return *this;
    }

    // A static field is read through a getter (so it may be computed, like a singleton).
    template <class F>
    NativeClassBuilder& StaticField(std::string name, F getter) {
        def_->staticFields[std::move(name)] = [getter = std::move(getter)]() mutable {
            return internal::Answer([&]() -> decltype(auto) { return getter(); });
        };
        return *this;
    }
    template <class V>
    NativeClassBuilder& Constant(std::string name, V value) {
        def_->staticFields[std::move(name)] = [v = ToNative(std::move(value))] {
            return NativeResult::Ok(v);
        };
        return *this;
    }

    // A member function of T, or a callable taking (T&, params...).
    template <class F>
    NativeClassBuilder& Method(std::string name, F fn) {
        def_->methods[std::move(name)] = Member(std::move(fn));
        return *this;
    }

    // A field of T's objects, read through a member function or a callable taking (T&).
    template <class F>
    NativeClassBuilder& Field(std::string name, F getter) {
        auto m = Member(std::move(getter));
        def_->fields[std::move(name)] = [m = std::move(m)](NativeObject& self) {
            return m(self, NativeArgs{});
        };
        return *this;
    }

    // A method offered both on the class and on its objects (some callers use one, some the
    // other); fn takes no object.
    template <class F>
    NativeClassBuilder& StaticAndMethod(std::string name, F fn) {
        auto s = Static(std::move(fn));
        def_->methods[name] = [s](NativeObject&, const NativeArgs& args) { return s(args); };
        def_->staticMethods[std::move(name)] = std::move(s);
        return *this;
    }

    std::shared_ptr<const NativeClassDef> Build() { return std::move(def_); }
    // Adds the class to the bridge's registry (see NativeBridge::Register).
    bool Register();

private:
    template <class F>
    static NativeClassDef::StaticMethod Static(F fn) {
        using Params = typename internal::Signature<std::decay_t<F>>::Params;
        if constexpr (std::is_same_v<Params, std::tuple<const NativeArgs&>>) {
            return [fn = std::move(fn)](const NativeArgs& args) mutable {
                return internal::Answer([&]() -> decltype(auto) { return fn(args); });
            };
        } else {
            return [fn = std::move(fn)](const NativeArgs& args) mutable {
                return internal::Caller<Params>::Call(fn, args);
            };
        }
    }

    template <class F>
    static NativeClassDef::Method Member(F fn) {
        using Params = typename internal::MemberParams<std::decay_t<F>>::type;
        return [fn = std::move(fn)](NativeObject& self, const NativeArgs& args) mutable {
            // Only objects of T carry this class's name, but a foreign subclass could claim it.
            T* typed = dynamic_cast<T*>(&self);
            if (!typed)
                return NativeResult::Fail(NativeError::Failed,
                                          "the object is not of the declared class");
            if constexpr (std::is_same_v<Params, std::tuple<const NativeArgs&>>) {
                return internal::Answer(
                    [&]() -> decltype(auto) { return std::invoke(fn, *typed, args); });
            } else {
                return internal::Caller<Params>::Call(fn, args, *typed);
            }
        };
    }

    std::shared_ptr<NativeClassDef> def_;
};

}  // namespace Platform

#include "platform/NativeBridge.h"

template <class T>
bool Platform::NativeClassBuilder<T>::Register() {
    return NativeBridge::Register(Build());
}
