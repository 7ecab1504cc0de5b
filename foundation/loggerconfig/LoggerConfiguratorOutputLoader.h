#pragma once
// The logger's output configuration loader for the "logger" node of the configuration
// document. When the node's content is changed from outside (a patch applied to the live
// document) it asks the logger to register the node afresh.

#include <memory>

#include "engine/core/Event.h"
#include "foundation/logger/ILoggerOutputConfigLoader.h"
#include "foundation/loggerconfig/LoggerConfiguratorConfigNode.h"

namespace Talvane::FilteredLoggerConfigurator {

class LoggerConfiguratorOutputLoader : public FilteredLogger::ILoggerOutputConfigLoader {
public:
    static constexpr const char* FullName =
        "Talvane.FilteredLoggerConfigurator.LoggerConfiguratorOutputLoader";

    ConfigChangedEvent& LoggerOutputConfigChangedFrom() override { return changed_; }
    // The node's release settings decide; false before a node was loaded.
    bool AutogenerateCategories() const override;
    // Reads the node from the configuration document (the same object while it lives).
    std::shared_ptr<FilteredLogger::Config::ILoggerOutputConfig> Load() override;

    // The node last loaded by any instance; null before the first load.
    static std::shared_ptr<LoggerConfiguratorConfigNode> LoggerOutputConfig();
    // Tests: forgets the node.
    static void ResetForTesting();

private:
    void OnConfigNodeUpdatedExternally(const std::shared_ptr<LoggerConfiguratorConfigNode>& node);

    ConfigChangedEvent changed_;
    Engine::ScopedConnection nodeSubscription_;
};

}  // namespace Talvane::FilteredLoggerConfigurator
