/*
 * Registers the engine console output and routes each message to the console call for its
 * severity, passing the context object along. The form without a context shares the same switch.
 */
#include "foundation/logger/EngineConsoleOutput.h"

#include "engine/core/Console.h"
#include "foundation/reflection/ClassRegistry.h"

namespace Talvane::FilteredLogger::Output {

TALVANE_LOGGER_OUTPUT(EngineConsoleOutput, EngineConsoleOutput::FullName);

void EngineConsoleOutput::Log(std::string_view message, uint32_t, Severity severity,
                              const Engine::Object* context) {
    switch (severity) {
        case Severity::Error:
            Engine::Console::LogError(message, context);
            break;
        case Severity::Warning:
            Engine::Console::LogWarning(message, context);
            break;
        case Severity::Info:
            Engine::Console::Log(message, context);
            break;
        default:
            break;  // not a single severity: nothing to write
    }
}

void EngineConsoleOutput::Log(std::string_view message, uint32_t priority, Severity severity) {
    // The explicit null selects the four-argument overload; with three arguments this would call
    // itself without end.
    Log(message, priority, severity, nullptr);
}

}  // namespace Talvane::FilteredLogger::Output
