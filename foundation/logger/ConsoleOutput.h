#pragma once
// Writes each message as one line to the process's standard output.

#include "foundation/logger/ILoggerOutput.h"

namespace Talvane::FilteredLogger::Output {

class ConsoleOutput : public ILoggerOutput {
public:
    static constexpr const char* FullName = "Talvane.FilteredLogger.Output.ConsoleOutput";
    void Log(std::string_view message, uint32_t priority, Severity severity,
             const Engine::Object* context) override;
    void Log(std::string_view message, uint32_t priority, Severity severity) override;
};

}  // namespace Talvane::FilteredLogger::Output
