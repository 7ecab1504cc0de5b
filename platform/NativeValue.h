#pragma once
// Values that cross the native bridge, and the result of a bridge call.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace Platform {

class NativeObject;
using NativeObjectPtr = std::shared_ptr<NativeObject>;

// null, bool, integer, number, text, object (an instance on the native side, or a proxy
// the game hands over, such as a listener).
using NativeValue =
    std::variant<std::monostate, bool, int64_t, double, std::string, NativeObjectPtr>;
using NativeArgs = std::vector<NativeValue>;

// Builds a value from a C++ value without the surprises of variant's converting constructor
// (an int would be ambiguous, a const char* must be text).
template <class T>
NativeValue ToNative(T&& v) {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, NativeValue>) {
        return std::forward<T>(v);
    } else if constexpr (std::is_same_v<U, bool>) {
        return NativeValue(std::in_place_type<bool>, v);
    } else if constexpr (std::is_integral_v<U>) {
        return NativeValue(std::in_place_type<int64_t>, static_cast<int64_t>(v));
    } else if constexpr (std::is_floating_point_v<U>) {
        return NativeValue(std::in_place_type<double>, static_cast<double>(v));
    } else if constexpr (std::is_same_v<U, std::nullptr_t> || std::is_same_v<U, std::monostate>) {
        // Before text: a null pointer converts to std::string too.
        return NativeValue();
    } else if constexpr (std::is_convertible_v<T, std::string>) {
        return NativeValue(std::in_place_type<std::string>, std::string(std::forward<T>(v)));
    } else {
        static_assert(std::is_convertible_v<T, NativeObjectPtr>, "not a native value");
        // A null object is null, whatever its pointer type.
        NativeObjectPtr p(std::forward<T>(v));
        if (!p) return NativeValue();
        return NativeValue(std::in_place_type<NativeObjectPtr>, std::move(p));
    }
}

// Arguments for a call: Args("text", 3, true, 0.5).
template <class... T>
NativeArgs Args(T&&... v) {
    NativeArgs out;
    out.reserve(sizeof...(T));
    (out.push_back(ToNative(std::forward<T>(v))), ...);
    return out;
}

// The argument lists of the variadic call helpers (Call(method, 1, "a")): one or more values,
// not a NativeArgs built already.
template <class... T>
inline constexpr bool kLooseArgs = sizeof...(T) > 0 &&
                                   !(sizeof...(T) == 1 &&
                                     (std::is_same_v<std::remove_cvref_t<T>, NativeArgs> && ...));

// "null", "bool", "int", "double", "string", "object".
const char* KindName(const NativeValue& v);
// For logs and messages: the value in a short readable form.
std::string Describe(const NativeValue& v);

enum class NativeError {
    None,
    ClassNotFound,   // no class of that name is registered
    MethodNotFound,  // the class or object has no method (or constructor) of that name
    FieldNotFound,   // no field of that name
    BadArguments,    // wrong number or kinds of arguments
    NullObject,      // a call on a null object (a chained call after a null answer)
    Failed,          // the native side raised an error
};
const char* ToString(NativeError error);

// What a bridge call answers. A failure carries its kind and a message and never throws.
struct NativeResult {
    NativeValue value;
    NativeError error = NativeError::None;
    std::string message;

    bool ok() const { return error == NativeError::None; }
    explicit operator bool() const { return ok(); }

    // The value as that type; nullopt when the call failed or the value is of another kind
    // (an integer also reads as a double).
    std::optional<bool> AsBool() const;
    std::optional<int64_t> AsInt() const;
    std::optional<double> AsDouble() const;
    std::optional<std::string> AsString() const;
    // Null when failed, null, or not an object.
    NativeObjectPtr AsObject() const;
    bool IsNull() const;

    // Chains a call on the object this result holds: a failed result passes its failure on,
    // a null or non-object value fails with NullObject. So
    // NativeClass("x").GetStatic("instance").Call("f") needs no check between the steps.
    NativeResult Call(std::string_view method, const NativeArgs& args = {}) const;
    template <class... T, std::enable_if_t<kLooseArgs<T...>, int> = 0>
    NativeResult Call(std::string_view method, T&&... args) const {
        return Call(method, Args(std::forward<T>(args)...));
    }
    NativeResult Get(std::string_view field) const;

    static NativeResult Ok(NativeValue v = {}) { return {std::move(v), NativeError::None, {}}; }
    static NativeResult Fail(NativeError e, std::string message) {
        return {NativeValue(), e, std::move(message)};
    }
};

}  // namespace Platform
