#pragma once
// Where a call was made, as the logger and the main-thread queue capture it. This is
// std::source_location wherever the standard library offers it; clang 14 over libstdc++ 12 (the
// compiler the fuzz harnesses are built with) lacks the builtin it needs, and gets a stand-in
// made of the older per-item builtins. Its function name is the bare name ("Initialize"), so
// categories made from callers are shorter there.

#include <cstdint>
#include <source_location>

namespace Talvane {

#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
class SourceLocation {
public:
    static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                            const char* function = __builtin_FUNCTION(),
                                            uint_least32_t line = __builtin_LINE(),
                                            uint_least32_t column = __builtin_COLUMN()) noexcept {
        SourceLocation site;
        site.file_ = file;
        site.function_ = function;
        site.line_ = line;
        site.column_ = column;
        return site;
    }
    constexpr SourceLocation() noexcept = default;
    constexpr const char* file_name() const noexcept { return file_; }
    constexpr const char* function_name() const noexcept { return function_; }
    constexpr uint_least32_t line() const noexcept { return line_; }
    constexpr uint_least32_t column() const noexcept { return column_; }

private:
    const char* file_ = "";
    const char* function_ = "";
    uint_least32_t line_ = 0;
    uint_least32_t column_ = 0;
};
#endif

}  // namespace Talvane
