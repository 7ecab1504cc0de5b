#pragma once
// Finds the logger's output configuration loaders, registers what they give, decides whether
// the logger derives categories from its callers, and re-registers a loader's configuration
// when the loader announces a change.

#include <memory>
#include <vector>

#include "engine/core/Event.h"
#include "foundation/logger/ILoggerOutputConfigLoader.h"

namespace Talvane::FilteredLogger {

class Logger;

class LoggerOutputInitializer {
public:
    // Uses one instance of every registered loader class, in registration order.
    explicit LoggerOutputInitializer(Logger& logger);
    LoggerOutputInitializer(Logger& logger,
                            std::vector<std::shared_ptr<ILoggerOutputConfigLoader>> loaders);
    LoggerOutputInitializer(const LoggerOutputInitializer&) = delete;
    LoggerOutputInitializer& operator=(const LoggerOutputInitializer&) = delete;

    void LoadOutputsConfigs();
    const std::vector<std::shared_ptr<ILoggerOutputConfigLoader>>& loaders() const {
        return loaders_;
    }

private:
    static std::vector<std::shared_ptr<ILoggerOutputConfigLoader>> GetOutputLoaders();
    void OutputLoaderOnLoggerOutputConfigChangedFrom(
        const std::shared_ptr<Config::ILoggerOutputConfig>& newOutput,
        const std::shared_ptr<Config::ILoggerOutputConfig>& oldOutput);

    Logger& logger_;
    std::vector<std::shared_ptr<ILoggerOutputConfigLoader>> loaders_;
    std::vector<Engine::ScopedConnection> subscriptions_;
};

}  // namespace Talvane::FilteredLogger
