#pragma once
// Writes to the engine's console with the engine's own level: stderr with the level, and the
// event log when one is open.

#include "foundation/logger/ILoggerOutput.h"

namespace Talvane::FilteredLogger::Output {

class EngineConsoleOutput : public ILoggerOutput {
public:
    static constexpr const char* FullName = "Talvane.FilteredLogger.Output.EngineConsoleOutput";
    void Log(std::string_view message, uint32_t priority, Severity severity,
             const Engine::Object* context) override;
    void Log(std::string_view message, uint32_t priority, Severity severity) override;
};

}  // namespace Talvane::FilteredLogger::Output
