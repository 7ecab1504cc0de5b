#pragma once
// A named group of category rules. The two flags only steer the configuration tools (a group
// whose name or contents may not be edited); they are not part of the configuration document.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/logger/CategoryConfig.h"

namespace Talvane::FilteredLoggerConfigurator {

class CategoryGroup {
public:
    CategoryGroup() = default;
    explicit CategoryGroup(std::string name) : disableNameChanges(true), name(std::move(name)) {}
    CategoryGroup(std::string name, bool disableCategoriesChanges)
        : disableNameChanges(true),
          disableCategoriesChanges(disableCategoriesChanges),
          name(std::move(name)) {}

    bool disableNameChanges = false;
    bool disableCategoriesChanges = false;
    std::string name = "New Group";
    std::vector<FilteredLogger::Config::CategoryConfig> categories;

    bool DisableNameChanges() const { return disableNameChanges; }
    bool DisableCategoriesChanges() const { return disableCategoriesChanges; }

    NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(CategoryGroup, name, categories)
};

}  // namespace Talvane::FilteredLoggerConfigurator
