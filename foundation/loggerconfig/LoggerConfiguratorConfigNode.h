#pragma once
// The "logger" node of the configuration document, offered to the logger as an output
// configuration: it replaces the built-in output, with the release build's filter settings and
// the combined category rules (predefined, then custom, then each group's).

#include <optional>
#include <string>
#include <vector>

#include "foundation/config/ConfigNode.h"
#include "foundation/logger/ILoggerOutputConfig.h"
#include "foundation/loggerconfig/BuildFilterSettings.h"
#include "foundation/loggerconfig/CategoryGroup.h"

namespace Talvane::FilteredLoggerConfigurator {

class LoggerConfiguratorConfigNode : public Config::ConfigNode,
                                     public FilteredLogger::Config::ILoggerOutputConfig {
public:
    static constexpr const char* ConfigKey = "logger";
    static constexpr const char* DefaultNodeFileName = "Logger Config Node";

    BuildFilterSettings releaseBuildFilterSettings;
    BuildFilterSettings devBuildFilterSettings;
    BuildFilterSettings editorFilterSettings;
    CategoryGroup predefinedCategories{"Predefined Categories", true};
    std::vector<FilteredLogger::Config::CategoryConfig> customCategories;
    std::vector<CategoryGroup> groupedCategories;

    std::string Key() const override { return ConfigKey; }
    bool SupportsGoogleSheets() const override { return false; }
    // Old short output names ("FilteredLogger.Output.EngineConsoleOutput") become full names.
    bool Validate() override;
    // New content brings new category rules: the combined list is built again on next request.
    void OnContentExternallyUpdated() override { allCategories_.reset(); }

    // This program runs as a release build; the other two records are carried, not read.
    const BuildFilterSettings& CurrentBuildFilterSettings() const {
        return releaseBuildFilterSettings;
    }

    const std::vector<FilteredLogger::Config::CategoryConfig>* Categories() override;
    FilteredLogger::Severity TypeFilter() const override {
        return CurrentBuildFilterSettings().typeFilter;
    }
    const Engine::TypeInfo* OutputProviderType() const override {
        return CurrentBuildFilterSettings().OutputProviderType();
    }
    bool DisableBuiltInOutput() const override { return true; }

    TALVANE_CONFIG_NODE_FIELDS(LoggerConfiguratorConfigNode, releaseBuildFilterSettings,
                               devBuildFilterSettings, editorFilterSettings, predefinedCategories,
                               customCategories, groupedCategories)

private:
    std::optional<std::vector<FilteredLogger::Config::CategoryConfig>> allCategories_;
};

// The same node under the name older configuration code used.
class LoggerOutputConfig : public LoggerConfiguratorConfigNode {};

}  // namespace Talvane::FilteredLoggerConfigurator
