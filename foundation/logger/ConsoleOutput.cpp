/*
 * Registers the console output under its full name and prints each message to standard output; the
 * form with a context object drops the context and forwards to the other.
 */
#include "foundation/logger/ConsoleOutput.h"

#include <cstdio>

#include "foundation/reflection/ClassRegistry.h"

namespace Talvane::FilteredLogger::Output {

TALVANE_LOGGER_OUTPUT(ConsoleOutput, ConsoleOutput::FullName);

void ConsoleOutput::Log(std::string_view message, uint32_t priority, Severity severity,
                        const Engine::Object*) {
    Log(message, priority, severity);
}

void ConsoleOutput::Log(std::string_view message, uint32_t, Severity severity) {
    // Only a value equal to one of the three is printed, so None writes nothing.
    if (severity != Severity::Info && severity != Severity::Warning && severity != Severity::Error)
        return;
    // One call, so lines from different threads never interleave.
    std::fprintf(stdout, "%.*s\n", static_cast<int>(message.size()), message.data());
}

}  // namespace Talvane::FilteredLogger::Output
