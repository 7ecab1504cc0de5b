#pragma once
// Hands the logger configurator's node to the rest of the framework. Holds no state: the node
// is the one the logger's loader last read.

#include "foundation/core/AsyncCoreService.h"
#include "foundation/loggerconfig/ILoggerConfiguratorService.h"

namespace Talvane::FilteredLoggerConfigurator {

class LoggerConfiguratorService : public AsyncCoreService,
                                  public Logging::ILoggerConfiguratorService {
public:
    static constexpr const char* FullName =
        "Talvane.FilteredLoggerConfigurator.LoggerConfiguratorService";

    std::shared_ptr<FilteredLogger::Config::ILoggerOutputConfig> LoggerOutputConfig()
        const override;

protected:
    void Initialize(std::function<void(bool)> callback) override {
        if (callback) callback(true);
    }
    void Deinitialize(std::function<void()> callback) override {
        if (callback) callback();
    }
};

}  // namespace Talvane::FilteredLoggerConfigurator
