#pragma once
// A message whose text is made only when an output accepts it: a composite format ("{0}",
// "{1}", "{{" for a literal brace) and up to three arguments, or an argument array.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include <fmt/format.h>

namespace Talvane::FilteredLogger {

class MessageArgs {
public:
    // An argument kept by value. Types fmt knows but this list does not (user types with a
    // formatter) are turned into their text when the MessageArgs is built, which the facade
    // does only for an accepting output.
    using ValueBase = std::variant<std::monostate, bool, char, long long, unsigned long long,
                                   double, std::string, const void*>;
    // Built through ToValue, so a text literal is kept as text (a plain variant would take it
    // as a pointer).
    struct Value : ValueBase {
        Value() = default;
        template <class T>
        requires(!std::is_same_v<std::decay_t<T>, Value>) Value(const T& value)
            : ValueBase(ToValue(value)) {}
    };
    // `argsCount` value meaning that `parameters` holds the arguments.
    static constexpr int16_t ParametersCount = 32767;

    std::string format;
    Value arg1, arg2, arg3;
    int16_t argsCount = 0;
    std::vector<Value> parameters;

    explicit MessageArgs(std::string format) : format(std::move(format)) {}
    MessageArgs(std::string format, std::vector<Value> parameters)
        : format(std::move(format)),
          argsCount(ParametersCount),
          parameters(std::move(parameters)) {}
    template <class A1>
    MessageArgs(std::string format, const A1& a1)
        : format(std::move(format)), arg1(ToValue(a1)), argsCount(1) {}
    template <class A1, class A2>
    MessageArgs(std::string format, const A1& a1, const A2& a2)
        : format(std::move(format)), arg1(ToValue(a1)), arg2(ToValue(a2)), argsCount(2) {}
    template <class A1, class A2, class A3>
    MessageArgs(std::string format, const A1& a1, const A2& a2, const A3& a3)
        : format(std::move(format)),
          arg1(ToValue(a1)),
          arg2(ToValue(a2)),
          arg3(ToValue(a3)),
          argsCount(3) {}

    // Counts 1 to 3 format with those arguments, ParametersCount with the array, anything else
    // answers `format` unchanged. A format that does not fit its arguments gives the format
    // with a note rather than an exception: a log line must not take its caller down.
    std::string GetMessage() const;

    template <class T>
    static ValueBase ToValue(const T& value) {
        using D = std::decay_t<T>;
        if constexpr (std::is_same_v<D, Value> || std::is_same_v<D, ValueBase>) {
            return static_cast<const ValueBase&>(value);
        } else if constexpr (std::is_same_v<D, bool> || std::is_same_v<D, char>) {
            return ValueBase(value);
        } else if constexpr (std::is_enum_v<D>) {
            return ToValue(static_cast<std::underlying_type_t<D>>(value));
        } else if constexpr (std::is_integral_v<D> && std::is_signed_v<D>) {
            return static_cast<long long>(value);
        } else if constexpr (std::is_integral_v<D>) {
            return static_cast<unsigned long long>(value);
        } else if constexpr (std::is_floating_point_v<D>) {
            return static_cast<double>(value);
        } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
            return std::string(std::string_view(value));
        } else if constexpr (std::is_same_v<D, std::nullptr_t>) {
            return std::string("null");
        } else if constexpr (std::is_pointer_v<D>) {
            return static_cast<const void*>(value);
        } else {
            static_assert(fmt::is_formattable<D>::value, "the argument has no text form");
            return fmt::format("{}", value);
        }
    }
};

}  // namespace Talvane::FilteredLogger
