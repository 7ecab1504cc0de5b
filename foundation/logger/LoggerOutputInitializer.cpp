/*
 * Connects loaders to the logger in two phases: construction only collects them, and
 * LoadOutputsConfigs then subscribes to each and registers its configuration through AddConfig.
 * Later announcements reach the change handler, which replaces the old configuration with the new
 * one. The logger must be able to take AddConfig calls before loading starts.
 */
#include "foundation/logger/LoggerOutputInitializer.h"

#include "engine/core/Console.h"
#include "foundation/logger/Logger.h"
#include "foundation/reflection/ClassRegistry.h"

namespace Talvane::FilteredLogger {

LoggerOutputInitializer::LoggerOutputInitializer(Logger& logger)
    : logger_(logger), loaders_(GetOutputLoaders()) {}

LoggerOutputInitializer::LoggerOutputInitializer(
    Logger& logger, std::vector<std::shared_ptr<ILoggerOutputConfigLoader>> loaders)
    : logger_(logger), loaders_(std::move(loaders)) {}

std::vector<std::shared_ptr<ILoggerOutputConfigLoader>>
LoggerOutputInitializer::GetOutputLoaders() {
    std::vector<std::shared_ptr<ILoggerOutputConfigLoader>> result;
    // A loader that throws or comes back null is left out, and the rest are still used.
    for (const Engine::TypeInfo* type : Reflection::TypesInCategory(LoaderTypeCategory)) {
        // The logger is being built: its own facade cannot report this yet.
        try {
            if (auto loader =
                    Reflection::CreateInstance<ILoggerOutputConfigLoader>(type, LoaderTypeCategory))
                result.push_back(std::move(loader));
        } catch (const std::exception& e) {
            Engine::Console::LogError("Could not create logger output loader '" + type->name +
                                      "': " + e.what());
        }
    }
    return result;
}

void LoggerOutputInitializer::LoadOutputsConfigs() {
    // With no loader to ask, categories are derived from callers.
    if (loaders_.empty()) {
        logger_.SetAutogenerateCategories(true);
        return;
    }
    bool autogenerate = false;
    for (const auto& loader : loaders_) {
        // Subscribed before Load, so a change announced while loading is not missed.
        subscriptions_.emplace_back(loader->LoggerOutputConfigChangedFrom().Add(
            [this](std::shared_ptr<Config::ILoggerOutputConfig> newOutput,
                   std::shared_ptr<Config::ILoggerOutputConfig> oldOutput) {
                OutputLoaderOnLoggerOutputConfigChangedFrom(newOutput, oldOutput);
            }));
        // A loader without a configuration stays subscribed and can announce one later.
        if (loader->Load()) {
            logger_.AddConfig(loader->Load());
            autogenerate = autogenerate || loader->AutogenerateCategories();
        }
    }
    logger_.SetAutogenerateCategories(autogenerate);
}

void LoggerOutputInitializer::OutputLoaderOnLoggerOutputConfigChangedFrom(
    const std::shared_ptr<Config::ILoggerOutputConfig>& newOutput,
    const std::shared_ptr<Config::ILoggerOutputConfig>& oldOutput) {
    // The old one goes first: if a loader announces the same object as both old and new, AddConfig
    // would otherwise refuse it as already loaded. Either may be null, for a pure addition or
    // removal.
    if (oldOutput) logger_.RemoveConfig(oldOutput.get());
    if (newOutput) logger_.AddConfig(newOutput);
    bool autogenerate = false;
    for (const auto& loader : loaders_)
        autogenerate = autogenerate || loader->AutogenerateCategories();
    logger_.SetAutogenerateCategories(autogenerate);
}

}  // namespace Talvane::FilteredLogger
