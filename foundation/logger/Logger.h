#pragma once
// The framework's logger: a list of output configurations, each with its own severity filter
// and category rules, and the outputs they write to. One per process, behind the `Log` facade;
// tests build their own.
//
// Reading is lock-free: logging loads one immutable snapshot of the list; AddConfig and
// RemoveConfig publish a new snapshot and keep the old ones (a handful per process), so a
// thread that is delivering a message never sees a list change under it. Messages are
// delivered synchronously on the caller's thread.
//
// A configuration's severity filter is asked for on every message, so a configuration changed
// in place filters the next message by its new value; its category list is read when it is
// registered (loaders apply changed categories by registering it again). A configuration is
// changed in place only where nothing logs meanwhile (start-up, a loader's announcement on
// the main thread), as registration is.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/logger/ILoggerOutput.h"
#include "foundation/logger/ILoggerOutputConfig.h"
#include "foundation/logger/ILoggerOutputConfigLoader.h"
#include "foundation/logger/MessageArgs.h"
#include "foundation/logger/SourceLocation.h"

namespace Engine {
class Object;
}

namespace Talvane::FilteredLogger {

class LoggerOutputInitializer;

// The dotted category prefixes of a message's caller; absent until derived.
using Categories = std::optional<std::vector<std::string>>;

// A non-owning reference to the code that makes a message's text: it returns the text, using
// the buffer when it has to build one. Called once per accepting output.
class MessageSource {
public:
    template <class F>
    explicit MessageSource(F& f)
        : context_(&f), call_([](void* c, std::string& buffer) -> std::string_view {
              return (*static_cast<F*>(c))(buffer);
          }) {}
    std::string_view operator()(std::string& buffer) const { return call_(context_, buffer); }

private:
    void* context_;
    std::string_view (*call_)(void*, std::string&);
};

class Logger {
public:
    static constexpr uint32_t DefaultPriority = 0;

    struct OutputConfiguration {
        std::shared_ptr<Config::ILoggerOutputConfig> config;
        std::shared_ptr<Output::ILoggerOutput> output;
        std::vector<Config::CategoryConfig> sortedCategories;  // deepest first
        const Engine::TypeInfo* outputType = nullptr;
    };
    using ConfigurationList = std::vector<std::shared_ptr<const OutputConfiguration>>;

    // Builds the built-in output and registers the configurations of every registered loader.
    Logger();
    // The same with the given loaders instead of the registered ones.
    explicit Logger(std::vector<std::shared_ptr<ILoggerOutputConfigLoader>> loaders);
    ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    const std::string logClassName = "Talvane.Log";
    const std::string loggerClassName = "Talvane.FilteredLogger.Logger";

    // `site` is whoever asked, for the category of the logger's own warnings.
    void AddConfig(std::shared_ptr<Config::ILoggerOutputConfig> config,
                   Talvane::SourceLocation site = Talvane::SourceLocation::current());
    void RemoveConfig(const Config::ILoggerOutputConfig* config);

    const std::shared_ptr<const OutputConfiguration>& builtInOutputConfiguration() const {
        return builtIn_;
    }
    // Null until the first registration or removal.
    const OutputConfiguration* DefaultOutputConfiguration() const {
        return current_.load(std::memory_order_acquire)->defaultConfiguration;
    }
    ConfigurationList outputConfigurations() const {
        return current_.load(std::memory_order_acquire)->list;
    }
    LoggerOutputInitializer* initializer() const { return initializer_.get(); }

    bool AutogenerateCategories() const { return autogenerate_.load(std::memory_order_relaxed); }
    void SetAutogenerateCategories(bool value) {
        autogenerate_.store(value, std::memory_order_relaxed);
    }

    // Against the default configuration; true while there is none.
    bool CanDisplayLog(uint32_t priority, Severity severity, Categories& categories,
                       const Talvane::SourceLocation& site) const;
    // Against the configuration registered under that very object; true when none is.
    bool CanDisplayLog(const Config::ILoggerOutputConfig* outputConfig, uint32_t priority,
                       Severity severity, Categories& categories,
                       const Talvane::SourceLocation& site) const;
    bool CanDisplayLog(const OutputConfiguration* configuration, uint32_t priority,
                       Severity severity, Categories& categories,
                       const Talvane::SourceLocation& site) const;

    void Log(std::string_view message, uint32_t priority, Severity severity,
             Talvane::SourceLocation site = Talvane::SourceLocation::current());
    void Log(std::string_view message, uint32_t priority, Severity severity,
             const Engine::Object* context,
             Talvane::SourceLocation site = Talvane::SourceLocation::current());
    void LogFormat(const MessageArgs& messageArgs, uint32_t priority, Severity severity,
                   Talvane::SourceLocation site = Talvane::SourceLocation::current());
    void LogFormat(const MessageArgs& messageArgs, uint32_t priority, Severity severity,
                   const Engine::Object* context,
                   Talvane::SourceLocation site = Talvane::SourceLocation::current());

    // Whether any output could take a message of this severity: the whole cost of a message
    // nobody wants (one filter question per configuration, a handful at most).
    bool MayAccept(Severity severity) const {
        for (const Config::ILoggerOutputConfig* config :
             current_.load(std::memory_order_acquire)->configs)
            if (Accepts(config->TypeFilter(), severity)) return true;
        return false;
    }
    // Hands the message to every accepting output in list order; `source` runs once per
    // accepting output. `withContext` picks the output operation with the context argument.
    void Deliver(uint32_t priority, Severity severity, const Engine::Object* context,
                 bool withContext, const Talvane::SourceLocation& site, MessageSource source);

    // "Talvane.CrossPromo.CrossPromoService.Initialize" for a call made in that method;
    // `functionName` is what Talvane::SourceLocation gives. Empty when nothing can be read.
    static std::string CallerName(std::string_view functionName);
    // The categories of a call made in that function: every dotted prefix of its caller name
    // for a method of a class in a namespace ("Talvane", "Talvane.CrossPromo", …,
    // "Talvane.CrossPromo.CrossPromoService.Initialize"); for a class outside any namespace
    // only the class's name ("GlobalThing"); none for a function outside any class.
    static std::vector<std::string> CategoriesOf(std::string_view functionName);
    // Appends the caller's categories to `categories`; leaves it absent when there are none.
    static void GenerateCategoriesFromCaller(const Talvane::SourceLocation& site,
                                             Categories& categories);

private:
    struct Snapshot {
        ConfigurationList list;
        std::vector<const Config::ILoggerOutputConfig*> configs;  // list's, side by side
        const OutputConfiguration* defaultConfiguration = nullptr;
    };
    struct Warning {
        std::string text;
    };

    std::shared_ptr<const OutputConfiguration> ProcessConfig(
        const std::shared_ptr<Config::ILoggerOutputConfig>& config, const Snapshot& current,
        std::vector<Warning>& warnings) const;
    void Publish(ConfigurationList list);
    void Construct(std::vector<std::shared_ptr<ILoggerOutputConfigLoader>>* loaders);

    std::atomic<const Snapshot*> current_{nullptr};
    std::vector<std::unique_ptr<const Snapshot>> snapshots_;  // retired ones stay readable
    std::mutex writeMutex_;                                   // writers only
    std::atomic<bool> autogenerate_{false};
    std::shared_ptr<const OutputConfiguration> builtIn_;
    std::unique_ptr<LoggerOutputInitializer> initializer_;
};

}  // namespace Talvane::FilteredLogger
