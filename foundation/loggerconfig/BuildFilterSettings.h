#pragma once
// Which output the logger writes to in one kind of build, with which severity filter, and
// whether categories are derived from callers.

#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/TypeRegistry.h"
#include "foundation/logger/EngineConsoleOutput.h"
#include "foundation/logger/Severity.h"

namespace Talvane::FilteredLoggerConfigurator {

class BuildFilterSettings {
public:
    std::string outputType = FilteredLogger::Output::EngineConsoleOutput::FullName;
    FilteredLogger::Severity typeFilter = FilteredLogger::AcceptAllSeverities;
    bool autogenerateCategories = true;

    // `outputType` through the framework's class lookup (current or former name); null when it
    // names no class.
    const Engine::TypeInfo* OutputProviderType() const;
    void SetOutputProviderType(const Engine::TypeInfo* type);

    NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(BuildFilterSettings, outputType, typeFilter,
                                                autogenerateCategories)
};

}  // namespace Talvane::FilteredLoggerConfigurator
