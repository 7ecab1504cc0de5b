#pragma once
// A per-category rule of a logger output: for messages whose caller lies under `category`
// (a dotted name such as "Talvane.CrossPromo"), narrow the severities and raise the minimum
// priority.

#include <array>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "foundation/logger/Severity.h"

namespace Talvane::FilteredLogger::Config {

class CategoryConfig {
public:
    std::string category;
    int32_t logTypeFilter = 2147483647;
    uint32_t minimumPriority = 0;
    // Marks predefined categories for the configuration tools; the logger does not read it.
    bool readOnlyCategory = false;

    static Severity EvaluateSeverityFilter(bool logInfo, bool logWarning, bool logError);
    // Indexes 0 = info, 1 = warning, 2 = error.
    static Severity EvaluateSeverityFilter(const std::array<bool, 3>& severityStates);

    NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(CategoryConfig, category, logTypeFilter,
                                                minimumPriority, readOnlyCategory)
};

}  // namespace Talvane::FilteredLogger::Config
