/*
 * Turns a kept format and its arguments into text with fmt. GetMessage chooses by argsCount: one
 * argument is formatted directly, while two, three or an array are first collected by Push into an
 * argument store. ToText sends a single value through the same path.
 */
#include "foundation/logger/MessageArgs.h"

#include <fmt/args.h>

namespace Talvane::FilteredLogger {
namespace {
void Push(fmt::dynamic_format_arg_store<fmt::format_context>& store, const MessageArgs::Value& v) {
    std::visit(
        [&](const auto& x) {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<X, std::monostate>) {
                // An unset Value formats as empty text but still takes up its argument index.
                store.push_back(std::string_view());
            } else if constexpr (std::is_same_v<X, std::string>) {
                store.push_back(std::string_view(x));  // the Value outlives the formatting
            } else {
                store.push_back(x);
            }
        },
        static_cast<const MessageArgs::ValueBase&>(v));
}
}  // namespace

std::string MessageArgs::ToText(const ValueBase& value) {
    // Wrapping the value in a one-argument message makes its text match what GetMessage prints for
    // it.
    MessageArgs one("{0}", Value(value));
    return one.GetMessage();
}

std::string MessageArgs::GetMessage() const {
    fmt::dynamic_format_arg_store<fmt::format_context> store;
    switch (argsCount) {
        case 3:
            store.reserve(3, 0);
            Push(store, arg1);
            Push(store, arg2);
            Push(store, arg3);
            break;
        case 2:
            store.reserve(2, 0);
            Push(store, arg1);
            Push(store, arg2);
            break;
        case 1:
            // The common case, without the argument store's allocation.
            try {
                return std::visit(
                    [&](const auto& x) -> std::string {
                        using X = std::decay_t<decltype(x)>;
                        if constexpr (std::is_same_v<X, std::monostate>) {
                            return fmt::vformat(format, fmt::make_format_args(std::string_view()));
                        } else {
                            return fmt::vformat(format, fmt::make_format_args(x));
                        }
                    },
                    static_cast<const ValueBase&>(arg1));
            } catch (const fmt::format_error& e) {
                // For example, "{1}" with a single argument yields "{1}" followed by the note.
                return format + " [invalid log format: " + e.what() + "]";
            }
        case ParametersCount:
            store.reserve(parameters.size(), 0);
            for (const auto& p : parameters) Push(store, p);
            break;
        default:
            // No formatting happens here, so escapes stay as written: "{{x}}" is returned whole,
            // but becomes "{x}" once there is an argument.
            return format;
    }
    try {
        // The store holds views of this object's strings, so it must not outlive the call.
        return fmt::vformat(format, store);
    } catch (const fmt::format_error& e) {
        return format + " [invalid log format: " + e.what() + "]";
    }
}

}  // namespace Talvane::FilteredLogger
