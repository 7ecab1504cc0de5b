#pragma once
// What an output configuration tells the logger: its category rules, its severity filter, the
// class of output to write to, and whether it replaces the built-in output.

#include <string>
#include <vector>

#include "engine/core/TypeRegistry.h"
#include "foundation/logger/CategoryConfig.h"
#include "foundation/logger/Severity.h"

namespace Talvane::FilteredLogger::Config {

class ILoggerOutputConfig {
public:
    virtual ~ILoggerOutputConfig() = default;
    // Null when the configuration has no category rules.
    virtual const std::vector<CategoryConfig>* Categories() = 0;
    virtual Severity TypeFilter() const = 0;
    // A class registered as a logger output; null when the configured name resolves to none.
    virtual const Engine::TypeInfo* OutputProviderType() const = 0;
    virtual bool DisableBuiltInOutput() const = 0;
};

}  // namespace Talvane::FilteredLogger::Config
