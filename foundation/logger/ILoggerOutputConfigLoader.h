#pragma once
// A source of one output configuration for the logger (the logger configurator reads the
// "logger" node). Loader classes register with TALVANE_LOGGER_OUTPUT_LOADER; the logger makes
// one instance of each, in registration order, when it is built.

#include <memory>

#include "engine/core/Event.h"
#include "foundation/logger/ILoggerOutputConfig.h"

namespace Talvane::FilteredLogger {

inline constexpr const char* LoaderTypeCategory = "loggerOutputLoader";

class ILoggerOutputConfigLoader {
public:
    // (newConfig, oldConfig); either may be null.
    using ConfigChangedEvent = Engine::Event<std::shared_ptr<Config::ILoggerOutputConfig>,
                                             std::shared_ptr<Config::ILoggerOutputConfig>>;

    virtual ~ILoggerOutputConfigLoader() = default;
    // Raised when the configuration this loader gave should be replaced.
    virtual ConfigChangedEvent& LoggerOutputConfigChangedFrom() = 0;
    // Whether this loader wants the logger to derive categories from callers.
    virtual bool AutogenerateCategories() const = 0;
    // The same object on every call while nothing changed; null when the loader has none.
    virtual std::shared_ptr<Config::ILoggerOutputConfig> Load() = 0;
};

}  // namespace Talvane::FilteredLogger

#define TALVANE_LOGGER_OUTPUT_LOADER(Type, Name)                                             \
    TALVANE_REGISTER_CLASS(Type, ::Talvane::FilteredLogger::ILoggerOutputConfigLoader, Name, \
                           ::Talvane::FilteredLogger::LoaderTypeCategory)
