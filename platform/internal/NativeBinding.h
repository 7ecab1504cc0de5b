#pragma once
// Turns a C++ function into a bridge entry: checks the count and kinds of the arguments,
// converts them, and converts the answer back. Used by NativeClassBuilder only.

#include <concepts>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/NativeObject.h"
#include "platform/NativeValue.h"

namespace Platform::internal {

template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {
    using element = T;
};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// The storage for a parameter of type P (string_view points into the caller's argument).
template <class P>
using Stored = std::remove_cvref_t<P>;

template <class P>
constexpr const char* WantedKind() {
    using U = std::remove_cvref_t<P>;
    if constexpr (std::is_same_v<U, bool>)
        return "bool";
    else if constexpr (std::is_integral_v<U>)
        return "int";
    else if constexpr (std::is_floating_point_v<U>)
        return "double";
    else if constexpr (std::is_same_v<U, std::string> || std::is_same_v<U, std::string_view>)
        return "string";
    else if constexpr (std::is_same_v<U, NativeValue>)
        return "any";
    else if constexpr (std::is_same_v<U, NativeObjectPtr>)
        return "object";
    else
        return "object of the expected class";
}

// Reads one argument; false when its kind does not fit (an integer out of the parameter's
// range does not fit either).
template <class P>
bool ReadArg(const NativeValue& v, Stored<P>& out) {
    using U = Stored<P>;
    if constexpr (std::is_same_v<U, NativeValue>) {
        out = v;
        return true;
    } else if constexpr (std::is_same_v<U, bool>) {
        auto* b = std::get_if<bool>(&v);
        if (b) out = *b;
        return b != nullptr;
    } else if constexpr (std::is_integral_v<U>) {
        auto* i = std::get_if<int64_t>(&v);
        if (!i) return false;
        if constexpr (std::is_signed_v<U>) {
            if (*i < static_cast<int64_t>(std::numeric_limits<U>::min()) ||
                *i > static_cast<int64_t>(std::numeric_limits<U>::max()))
                return false;
        } else {
            if (*i < 0 || static_cast<uint64_t>(*i) > std::numeric_limits<U>::max()) return false;
        }
        out = static_cast<U>(*i);
        return true;
    } else if constexpr (std::is_floating_point_v<U>) {
        if (auto* d = std::get_if<double>(&v)) {
            out = static_cast<U>(*d);
            return true;
        }
        if (auto* i = std::get_if<int64_t>(&v)) {
            out = static_cast<U>(*i);
            return true;
        }
        return false;
    } else if constexpr (std::is_same_v<U, std::string> || std::is_same_v<U, std::string_view>) {
        auto* s = std::get_if<std::string>(&v);
        if (s) out = U(*s);
        return s != nullptr;
    } else {
        static_assert(IsSharedPtr<U>::value &&
                          std::is_base_of_v<NativeObject, typename IsSharedPtr<U>::element>,
                      "a bridge parameter is bool, an integer, a floating point number, text, "
                      "NativeValue or a shared_ptr to a NativeObject");
        // Java passes null for any object parameter.
        if (std::holds_alternative<std::monostate>(v)) {
            out = nullptr;
            return true;
        }
        auto* o = std::get_if<NativeObjectPtr>(&v);
        if (!o) return false;
        if (!*o) {
            out = nullptr;
            return true;
        }
        out = std::dynamic_pointer_cast<typename IsSharedPtr<U>::element>(*o);
        return out != nullptr;
    }
}

// Converts what a bound function answered.
template <class F>
NativeResult Answer(F&& call) {
    using R = std::invoke_result_t<F>;
    if constexpr (std::is_void_v<R>) {
        std::forward<F>(call)();
        return NativeResult::Ok();
    } else if constexpr (std::is_same_v<std::remove_cvref_t<R>, NativeResult>) {
        return std::forward<F>(call)();
    } else if constexpr (IsOptional<std::remove_cvref_t<R>>::value) {
        auto r = std::forward<F>(call)();
        return r ? NativeResult::Ok(ToNative(std::move(*r))) : NativeResult::Ok();
    } else {
        return NativeResult::Ok(ToNative(std::forward<F>(call)()));
    }
}

inline std::string ArgCountMessage(size_t expected, size_t got) {
    return "expects " + std::to_string(expected) + " argument" + (expected == 1 ? "" : "s") +
           ", got " + std::to_string(got);
}

// Calls fn(lead..., converted args...) where the converted parameters are Params.
template <class... Params, class Fn, class... Lead>
NativeResult CallConverted(Fn& fn, const NativeArgs& args, Lead&... lead) {
    constexpr size_t n = sizeof...(Params);
    if (args.size() != n)
        return NativeResult::Fail(NativeError::BadArguments, ArgCountMessage(n, args.size()));
    return [&]<size_t... I>(std::index_sequence<I...>)->NativeResult {
        std::tuple<Stored<Params>...> values;
        size_t bad = n;
        const char* wanted = "";
        bool ok = ((ReadArg<Params>(args[I], std::get<I>(values)) ||
                    (bad = I, wanted = WantedKind<Params>(), false)) &&
                   ...);
        if (!ok)
            return NativeResult::Fail(NativeError::BadArguments,
                                      "argument " + std::to_string(bad + 1) + " must be " + wanted +
                                          ", got " + KindName(args[bad]) + " " +
                                          Describe(args[bad]));
        return Answer(
            [&]() -> decltype(auto) { return std::invoke(fn, lead..., std::get<I>(values)...); });
    }
    (std::index_sequence_for<Params...>{});
}

// The parameter list of a callable or a member function.
template <class F>
struct Signature : Signature<decltype(&F::operator())> {};
template <class R, class... A>
struct Signature<R (*)(A...)> {
    using Params = std::tuple<A...>;
};
template <class R, class C, class... A>
struct Signature<R (C::*)(A...)> {
    using Params = std::tuple<A...>;
};
template <class R, class C, class... A>
struct Signature<R (C::*)(A...) const> {
    using Params = std::tuple<A...>;
};
template <class R, class C, class... A>
struct Signature<R (C::*)(A...) noexcept> {
    using Params = std::tuple<A...>;
};
template <class R, class C, class... A>
struct Signature<R (C::*)(A...) const noexcept> {
    using Params = std::tuple<A...>;
};

template <class Tuple>
struct DropFirst;
template <class First, class... Rest>
struct DropFirst<std::tuple<First, Rest...>> {
    using type = std::tuple<Rest...>;
};

// The bridge parameters of an instance method: a member function's own, or those after the
// object for a callable taking (T&, params...).
template <class F, bool = std::is_member_function_pointer_v<F>>
struct MemberParams {
    using type = typename Signature<F>::Params;
};
template <class F>
struct MemberParams<F, false> {
    using type = typename DropFirst<typename Signature<F>::Params>::type;
};

template <class Tuple>
struct Caller;
template <class... Params>
struct Caller<std::tuple<Params...>> {
    template <class Fn, class... Lead>
    static NativeResult Call(Fn& fn, const NativeArgs& args, Lead&... lead) {
        return CallConverted<Params...>(fn, args, lead...);
    }
};

}  // namespace Platform::internal

namespace Platform::internal {

// Runs a stand-in's code; an exception it lets out becomes a failed result, so nothing from
// the native side unwinds into the game.
template <class F>
NativeResult Guarded(F&& call) noexcept {
    try {
        return std::forward<F>(call)();
    } catch (const std::exception& e) {
        return NativeResult::Fail(NativeError::Failed, std::string("native error: ") + e.what());
    } catch (...) {
        return NativeResult::Fail(NativeError::Failed, "native error");
    }
}

}  // namespace Platform::internal
