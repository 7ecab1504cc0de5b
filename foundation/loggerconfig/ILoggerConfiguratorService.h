#pragma once
// The framework's view of the logger configuration: the "logger" node as the logger uses it.

#include <memory>

#include "foundation/core/AsyncCoreService.h"
#include "foundation/logger/ILoggerOutputConfig.h"

namespace Talvane::Logging {

class ILoggerConfiguratorService : public virtual ICoreServiceBase {
public:
    static constexpr const char* FullName = "Talvane.Logging.ILoggerConfiguratorService";
    virtual std::shared_ptr<FilteredLogger::Config::ILoggerOutputConfig> LoggerOutputConfig()
        const = 0;
};

// The older name of the same service.
class [[deprecated(
    "ILoggerConfiguratorModule is obsolete. Use ILoggerConfiguratorService "
    "instead.")]] ILoggerConfiguratorModule : public ILoggerConfiguratorService{};

}  // namespace Talvane::Logging
