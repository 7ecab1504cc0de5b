#pragma once
// The framework's static facade: it loads the configuration document on first touch, starts
// the framework's services in dependency order and hands them out by type.
//
//     Core::Bootstrap();                              // the application's start-up hook
//     if (auto* assets = Core::GetService<Talvane::Assets::IAssetsService>()) …
//
// Services are owned by the registry; ask for them when needed instead of keeping pointers.
// Main thread.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "foundation/config/Config.h"
#include "foundation/core/CoreInitializer.h"

namespace Talvane {
class IEngineLoopHostService;
class IActivityService;
namespace Input {
class IInputService;
}
namespace Logging {
class ILoggerConfiguratorService;
}
namespace Config {
// The document is not JSON: start-up cannot go on.
class CorruptedConfigException : public std::runtime_error {
public:
    CorruptedConfigException() : std::runtime_error("Corrupted config file. Check config.json.") {}
};
}  // namespace Config
}  // namespace Talvane

class Core {
public:
    // The start-up hook: records the main thread, caches the application's folders, loads the
    // configuration and, when "servicesFacade" says so, starts the services. False, with the
    // reason in `error` and in the log, when the configuration document is not JSON or the
    // services depend on each other in a cycle; nothing is started then. A service that fails
    // to initialise is reported through InitializationFailed and the log, not here.
    static bool Bootstrap(std::string* error = nullptr);

    // The first registered service that is a T (a class or an interface it implements); null
    // before start-up created the services or when none matches.
    template <class T>
    static T* GetService() {
        return initializer().template GetService<T>();
    }
    template <class T>
    static T* GetModule() {
        return GetService<T>();
    }

    // The parsed configuration document; loaded on first use.
    static Talvane::Config::Config& Config();

    static bool IsInitialized() { return initializer().IsInitialized(); }
    static bool IsInitializing() { return initializer().IsInitializing(); }
    static bool IsDeinitializing() { return initializer().IsDeinitializing(); }
    static bool IsShuttingDown();

    // The callback gets the result; it is not called when the request is refused.
    static void Initialize(std::function<void(bool)> callback = {});
    static void Deinitialize(std::function<void()> callback = {});
    static void ShutDown(bool clearServiceInstances, std::function<void()> callback = {});

    static Engine::Event<>& WillInitialize();
    static Engine::Event<>& InitializationSucceeded();
    static Engine::Event<>& InitializationFailed();
    static Engine::Event<>& WillDeinitialize();
    static Engine::Event<>& Deinitialized();

    // Typed slots: the service of each kind once created.
    static Talvane::IEngineLoopHostService* EngineLoopHost();
    static Talvane::IActivityService* Activity();
    static Talvane::Input::IInputService* Input();
    static Talvane::Logging::ILoggerConfiguratorService* LoggerConfigurator();
    // Any slot by name ("Assets", "Data", …).
    static Talvane::ICoreServiceBase* Slot(std::string_view name);

    // Reads "Core/config.json" from the streaming assets folder when asked to and present, else
    // the packed resource "Core/config"; applies "lastPatch.json" when it belongs to this
    // document. Throws CorruptedConfigException (after logging it) for a document that is not
    // JSON; the configuration then stays as it was.
    static void LoadLocalConfig();
    static void SetReadConfigFromStreamingAssets(bool value);
    // Whether the packed document matches the digest recorded at build time (true when the
    // document came from the streaming assets folder).
    static bool IsConfigHashValid();

    // Tests: tears down without hooks, forgets the document and starts from `services`
    // (by default the registered ones).
    static void ResetForTesting();
    static void ResetForTesting(std::vector<Talvane::Initialization::ServiceInfo> services);

private:
    static Talvane::Initialization::CoreInitializer& initializer();
};
