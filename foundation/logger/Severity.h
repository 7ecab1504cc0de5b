#pragma once
// Severities of framework log messages. A message carries exactly one of Info, Warning, Error;
// filters are masks tested with a bitwise AND.

#include <cstdint>

namespace Talvane::FilteredLogger {

enum class Severity : int32_t {
    None = 0,
    Info = 1,
    Warning = 2,
    Error = 4,
    All = 7,
};

// The default of every filter: all bits but the sign bit, so any severity passes.
inline constexpr Severity AcceptAllSeverities = static_cast<Severity>(2147483647);

constexpr Severity operator|(Severity a, Severity b) {
    return static_cast<Severity>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}
constexpr Severity operator&(Severity a, Severity b) {
    return static_cast<Severity>(static_cast<int32_t>(a) & static_cast<int32_t>(b));
}
constexpr bool Accepts(Severity mask, Severity severity) {
    return (static_cast<int32_t>(mask) & static_cast<int32_t>(severity)) != 0;
}

}  // namespace Talvane::FilteredLogger
