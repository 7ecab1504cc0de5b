/*
 * Registers the configurator service with the framework during static initialisation and answers
 * its one query from the loader's shared slot. Because nothing is cached here, a later load shows
 * up on the next call.
 */
#include "foundation/loggerconfig/LoggerConfiguratorService.h"

#include "foundation/core/ServiceRegistry.h"
#include "foundation/loggerconfig/LoggerConfiguratorOutputLoader.h"

namespace Talvane::FilteredLoggerConfigurator {

// The default type and the registrar below use the same FullName constant, which keeps the default
// pointing at a registered class.
TALVANE_SERVICE_INTERFACE(Logging::ILoggerConfiguratorService,
                          Logging::ILoggerConfiguratorService::FullName,
                          .typeKey = "servicesFacade/servicesConfig/loggerConfiguratorServiceType",
                          .defaultType = LoggerConfiguratorService::FullName,
                          .failCoreInitializationOnServiceInitializationFail = true,
                          .coreSlot = "LoggerConfigurator");

static const Initialization::ServiceRegistrar<LoggerConfiguratorService,
                                              Logging::ILoggerConfiguratorService>
    registrar{LoggerConfiguratorService::FullName,
              {.requiredServices = {},
               .formerNames = {"FilteredLoggerConfigurator.LoggerConfigurator",
                               "FilteredLoggerConfigurator.LoggerConfiguratorService"}}};

std::shared_ptr<FilteredLogger::Config::ILoggerOutputConfig>
LoggerConfiguratorService::LoggerOutputConfig() const {
    // Null until some loader has loaded a node. The result shares ownership, so a caller that
    // keeps it still holds the older node after another load.
    return LoggerConfiguratorOutputLoader::LoggerOutputConfig();
}

}  // namespace Talvane::FilteredLoggerConfigurator
