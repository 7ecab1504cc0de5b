#pragma once
// A message whose text is made only when an output accepts it: a composite format ("{0}",
// "{1}", "{{" for a literal brace) and up to three arguments, or an argument array.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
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

    // Formats `format` with `args` straight into `out`, the same text GetMessage gives for a
    // MessageArgs of those arguments, without building one: the facade's path for a message
    // an output accepts.
    template <class... A>
    static void FormatTo(fmt::memory_buffer& out, std::string_view format, const A&... args) {
        auto kept = std::make_tuple(Plain(args)...);
        try {
            std::apply(
                [&](const auto&... plain) {
                    fmt::vformat_to(fmt::appender(out), format, fmt::make_format_args(plain...));
                },
                kept);
        } catch (const fmt::format_error& e) {
            out.clear();
            fmt::format_to(fmt::appender(out), "{} [invalid log format: {}]", format, e.what());
        }
    }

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
        } else if constexpr (std::is_same_v<D, std::nullptr_t>) {
            // Before the text case: a null pointer converts to a (broken) string_view.
            return std::string("null");
        } else if constexpr (std::is_same_v<std::remove_cv_t<T>, const char*> ||
                             std::is_same_v<std::remove_cv_t<T>, char*>) {
            return std::string(value ? std::string_view(value) : std::string_view("null"));
        } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
            return std::string(std::string_view(value));
        } else if constexpr (std::is_pointer_v<D>) {
            return static_cast<const void*>(value);
        } else {
            static_assert(fmt::is_formattable<D>::value, "the argument has no text form");
            return fmt::format("{}", value);
        }
    }

private:
    // What ToValue keeps, as the plain type it holds (text as a view, nothing copied).
    template <class T>
    static auto Plain(const T& value) {
        using D = std::decay_t<T>;
        if constexpr (std::is_same_v<D, Value> || std::is_same_v<D, ValueBase>) {
            return ToText(static_cast<const ValueBase&>(value));
        } else if constexpr (std::is_same_v<D, bool> || std::is_same_v<D, char>) {
            return value;
        } else if constexpr (std::is_enum_v<D>) {
            return Plain(static_cast<std::underlying_type_t<D>>(value));
        } else if constexpr (std::is_integral_v<D>) {
            // The same digits ToValue's widened copy gives, at the width the caller had
            // (64-bit digits cost twice as much to write).
            return +value;
        } else if constexpr (std::is_floating_point_v<D>) {
            return static_cast<double>(value);
        } else if constexpr (std::is_same_v<D, std::nullptr_t>) {
            return std::string_view("null");
        } else if constexpr (std::is_same_v<std::remove_cv_t<T>, const char*> ||
                             std::is_same_v<std::remove_cv_t<T>, char*>) {
            return value ? std::string_view(value) : std::string_view("null");
        } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
            return std::string_view(value);
        } else if constexpr (std::is_pointer_v<D>) {
            return static_cast<const void*>(value);
        } else {
            static_assert(fmt::is_formattable<D>::value, "the argument has no text form");
            return fmt::format("{}", value);
        }
    }
    // A kept value's text, for the rare call that hands a Value to the facade.
    static std::string ToText(const ValueBase& value);
};

}  // namespace Talvane::FilteredLogger
