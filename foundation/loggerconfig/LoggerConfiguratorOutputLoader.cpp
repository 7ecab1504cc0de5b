/*
 * Loads the logger node, remembers it in one process-wide slot and passes its external updates on
 * as configuration changes. Load fills the slot that the static accessor and the category flag
 * read, and it ties this loader to the node's update event. Each loader has its own subscription,
 * while the slot is shared by them all.
 */
#include "foundation/loggerconfig/LoggerConfiguratorOutputLoader.h"

#include "engine/io/Application.h"
#include "foundation/core/Core.h"
#include "foundation/reflection/ClassRegistry.h"

namespace Talvane::FilteredLoggerConfigurator {
namespace {
std::shared_ptr<LoggerConfiguratorConfigNode>& configNode() {
    static std::shared_ptr<LoggerConfiguratorConfigNode> node;
    return node;
}
}  // namespace

TALVANE_LOGGER_OUTPUT_LOADER(LoggerConfiguratorOutputLoader,
                             LoggerConfiguratorOutputLoader::FullName);

bool LoggerConfiguratorOutputLoader::AutogenerateCategories() const {
    const auto& node = configNode();
    return node && node->releaseBuildFilterSettings.autogenerateCategories;
}

std::shared_ptr<FilteredLogger::Config::ILoggerOutputConfig>
LoggerConfiguratorOutputLoader::Load() {
    // In the editor nothing is read, and an earlier node and subscription stay as they were.
    if (Engine::Application::isEditor()) return nullptr;
    nodeSubscription_.Disconnect();
    auto node = ::Core::Config().GetDeserializedPropertyTree<LoggerConfiguratorConfigNode>(
        LoggerConfiguratorConfigNode::ConfigKey);
    configNode() = node;
    // The node that changed is the one to register again, whatever another loader read since.
    std::weak_ptr<LoggerConfiguratorConfigNode> weak = node;
    // The node's event holds this handler, so capturing a shared pointer here would make the node
    // keep itself alive.
    nodeSubscription_ = node->UpdatedExternally.Add([this, weak] {
        if (auto changed = weak.lock()) OnConfigNodeUpdatedExternally(changed);
    });
    return node;
}

void LoggerConfiguratorOutputLoader::OnConfigNodeUpdatedExternally(
    const std::shared_ptr<LoggerConfiguratorConfigNode>& node) {
    std::shared_ptr<FilteredLogger::Config::ILoggerOutputConfig> config = node;
    // The node was changed in place, so the old and the new configuration are the same object.
    changed_.Invoke(config, config);
}

std::shared_ptr<LoggerConfiguratorConfigNode> LoggerConfiguratorOutputLoader::LoggerOutputConfig() {
    return configNode();
}

void LoggerConfiguratorOutputLoader::ResetForTesting() {
    configNode().reset();
}

}  // namespace Talvane::FilteredLoggerConfigurator
