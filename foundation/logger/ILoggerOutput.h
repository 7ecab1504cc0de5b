#pragma once
// Where accepted log messages go. An output writes the text it is given; it does no filtering
// of its own (the logger has decided already). Outputs are shared between configurations that
// name the same output class, so an output keeps no per-configuration state.

#include <cstdint>
#include <string_view>

#include "foundation/logger/Severity.h"

namespace Engine {
class Object;
}

namespace Talvane::FilteredLogger::Output {

// The category under which output classes are registered (see TALVANE_LOGGER_OUTPUT).
inline constexpr const char* OutputTypeCategory = "loggerOutput";

class ILoggerOutput {
public:
    virtual ~ILoggerOutput() = default;
    // `context` is the engine object the message is about; it may be null.
    virtual void Log(std::string_view message, uint32_t priority, Severity severity,
                     const Engine::Object* context) = 0;
    virtual void Log(std::string_view message, uint32_t priority, Severity severity) = 0;
};

}  // namespace Talvane::FilteredLogger::Output

// In a .cpp: makes an output class known under its full name, for configurations to name it.
#define TALVANE_LOGGER_OUTPUT(Type, Name)                                                \
    TALVANE_REGISTER_CLASS(Type, ::Talvane::FilteredLogger::Output::ILoggerOutput, Name, \
                           ::Talvane::FilteredLogger::Output::OutputTypeCategory)
