/*
 * Builds the logger on demand and carries out the facade calls that need no template. The calls
 * that use the logger go through Get and must cope with null, which the thread constructing the
 * logger receives: settings are dropped, queries give a fixed answer and Logger() throws.
 */
#include "foundation/logger/Log.h"

#include <mutex>
#include <thread>

#include "engine/core/Console.h"
#include "foundation/exceptions/Exceptions.h"

namespace Talvane {
namespace {
// A function-local static is constructed on first call, so logging from another file's static
// initialiser finds a usable mutex.
std::mutex& buildMutex() {
    static std::mutex m;
    return m;
}
// A default id matches no running thread and so means that nobody is building.
std::atomic<std::thread::id> buildingThread{};
// Loggers that were replaced stay alive: another thread may still be delivering through one.
std::vector<std::unique_ptr<FilteredLogger::Logger>>& retired() {
    static std::vector<std::unique_ptr<FilteredLogger::Logger>> r;
    return r;
}
}  // namespace

FilteredLogger::Logger* Log::Build() {
    // Must come before the lock: the building thread already holds this non-recursive mutex and
    // could not take it again.
    if (buildingThread.load() == std::this_thread::get_id()) return nullptr;
    std::lock_guard lock(buildMutex());
    // A thread that waited on the lock while another one built finds that logger here instead of
    // building a second.
    if (auto* logger = logger_.load(std::memory_order_acquire)) return logger;
    // Both marks are set before the constructor runs, because loaders created inside it may log.
    buildingThread.store(std::this_thread::get_id());
    isConstructing_.store(true, std::memory_order_release);
    auto logger = std::make_unique<FilteredLogger::Logger>();
    FilteredLogger::Logger* raw = logger.get();
    // The list owns the live logger too, not just replaced ones; logger_ is only a plain pointer
    // into it.
    retired().push_back(std::move(logger));
    logger_.store(raw, std::memory_order_release);
    isConstructing_.store(false, std::memory_order_release);
    buildingThread.store(std::thread::id{});
    return raw;
}

FilteredLogger::Logger& Log::Logger() {
    if (auto* logger = Get()) return *logger;
    // Asked for by the thread that is building it (a loader): there is no logger to hand out
    // yet, which is a programming error in that loader.
    throw InvalidOperationException(
        "The logger is still being built; log through the facade instead.");
}

bool Log::IsCreated() {
    // Asking is enough to create the logger, since Get builds it when there is none.
    Get();
    return !isConstructing_.load(std::memory_order_acquire);
}

bool Log::AutogenerateCategories() {
    auto* logger = Get();
    return logger && logger->AutogenerateCategories();
}

void Log::SetAutogenerateCategories(bool value) {
    if (auto* logger = Get()) logger->SetAutogenerateCategories(value);
}

void Log::AddConfig(std::shared_ptr<FilteredLogger::Config::ILoggerOutputConfig> config,
                    Site site) {
    if (auto* logger = Get()) logger->AddConfig(std::move(config), site);
}

void Log::RemoveConfig(const FilteredLogger::Config::ILoggerOutputConfig* config) {
    if (auto* logger = Get()) logger->RemoveConfig(config);
}

bool Log::CanDisplay(const FilteredLogger::Config::ILoggerOutputConfig* outputConfig,
                     uint32_t priority, Severity severity, const Site& site, bool byConfig) {
    auto* logger = Get();
    // Fallback applies no configuration, so during the build the answer is yes.
    if (!logger) return true;
    FilteredLogger::Categories categories;
    if (byConfig) return logger->CanDisplayLog(outputConfig, priority, severity, categories, site);
    return logger->CanDisplayLog(priority, severity, categories, site);
}

void Log::Fallback(Severity severity, std::string_view text) {
    switch (severity) {
        case Severity::Error:
            Engine::Console::LogError(text);
            break;
        case Severity::Warning:
            Engine::Console::LogWarning(text);
            break;
        case Severity::Info:
            Engine::Console::Log(text);
            break;
        default:
            break;
    }
}

void Log::ReplaceLoggerForTesting(std::unique_ptr<FilteredLogger::Logger> logger) {
    // The build mutex keeps the swap from overlapping a build and guards the list, which both
    // change.
    std::lock_guard lock(buildMutex());
    FilteredLogger::Logger* raw = logger.get();
    if (logger) retired().push_back(std::move(logger));
    logger_.store(raw, std::memory_order_release);
}

}  // namespace Talvane
