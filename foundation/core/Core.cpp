/*
 * Keeps the program-wide state behind the static facade: one configuration document, one
 * CoreInitializer and the start-up and tear-down events. A load picks a text, hashes it, parses
 * it, lays the stored patch over it and then swaps the result into the document. Start-up raises
 * WillInitialize, loads the document again and hands over to the initializer, whose outcome comes
 * back through a callback that raises the matching event before the caller's own callback runs.
 * Tear-down follows the same pattern.
 */
#include "foundation/core/Core.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Console.h"
#include "engine/core/SceneManager.h"
#include "engine/data/JsonNesting.h"
#include "engine/io/Paths.h"
#include "engine/io/Resources.h"
#include "engine/io/Settings.h"
#include "foundation/config/ConfigDocument.h"
#include "foundation/config/ConfigHash.h"
#include "foundation/config/ServicesFacadeConfig.h"
#include "foundation/host/IActivityService.h"
#include "foundation/host/IEngineLoopHostService.h"
#include "foundation/host/IInputService.h"
#include "foundation/logger/Log.h"
#include "foundation/loggerconfig/ILoggerConfiguratorService.h"
#include "foundation/utility/CachedApplicationValues.h"
#include "foundation/utility/CryptographyUtility.h"
#include "foundation/utility/ThreadUtility.h"

using Talvane::Log;
namespace fs = std::filesystem;

namespace {
constexpr const char* kPatchedConfigHashKey = "Core_PatchedConfigHash";
constexpr const char* kLastPatchIdKey = "Core_LastPatchId";
constexpr const char* kPatchFile = "lastPatch.json";
constexpr const char* kCounterPatchFile = "lastCounterPatch.json";

// The events live here and not in the initializer, so handlers stay subscribed when
// ResetForTesting builds a new one.
struct State {
    Talvane::Config::Config config;
    std::unique_ptr<Talvane::Initialization::CoreInitializer> initializer;
    bool configLoaded = false;
    // True while LoadLocalConfig runs. Config() then returns the document as it stands instead of
    // starting a nested load, which matters because building the logger reads the configuration.
    bool configLoading = false;
    bool hashValid = true;
    // Set when the last load threw, for a text that could not be read as well as for one that is
    // not JSON. Bootstrap needs it because Config() swallows the exception.
    bool lastLoadCorrupted = false;
    unsigned loads = 0;  // documents loaded so far
    bool readStreamingAssets = false;
    bool shuttingDown = false;
    Engine::Event<> willInitialize, initializationSucceeded, initializationFailed, willDeinitialize,
        deinitialized;
};
// Built on first use, so code that runs during static initialisation can already reach it.
State& state() {
    static State s;
    return s;
}

// An empty file gives an empty string; nullopt means that the file did not open or that reading
// broke off.
std::optional<std::string> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return text.str();
}

// The error-code overload keeps a missing or locked file from throwing, so a load goes on even if
// the deletion fails.
void RemoveFile(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

// The patch belongs to the document it was made for; any other document drops it.
void ApplyPatch(nlohmann::json& tree, const std::string& digest) {
    fs::path folder = Engine::Paths::persistentDataPath();
    fs::path patch = folder / kPatchFile;
    // The stored digest names the document the patch was made for. If the patch was recorded for
    // digest A and the text now hashes to B, both keys and both files go and B is used without a
    // patch.
    if (Engine::Settings::GetString(kPatchedConfigHashKey) != digest) {
        if (Engine::Settings::HasKey(kPatchedConfigHashKey))
            Engine::Settings::DeleteKey(kPatchedConfigHashKey);
        if (Engine::Settings::HasKey(kLastPatchIdKey)) Engine::Settings::DeleteKey(kLastPatchIdKey);
        RemoveFile(patch);
        RemoveFile(folder / kCounterPatchFile);
        return;
    }
    auto text = ReadFile(patch);
    if (!text) return;
    using Talvane::Config::ConfigDocument;
    switch (ConfigDocument::ApplyPatch(tree, *text)) {
        case ConfigDocument::PatchResult::Applied:
            return;
        case ConfigDocument::PatchResult::NotJson:
            Log::WarningFormat("Config patch '{0}' is not valid JSON. It was ignored and deleted.",
                               kPatchFile);
            break;
        case ConfigDocument::PatchResult::NotObject:
            // A merge patch that is not an object replaces the whole document: never what a
            // patch of some nodes meant.
            Log::WarningFormat(
                "Config patch '{0}' is not a JSON object. It was ignored and deleted.", kPatchFile);
            break;
        case ConfigDocument::PatchResult::TooDeep:
            Log::WarningFormat(
                "Config patch '{0}' nests deeper than {1} levels. It was ignored and deleted.",
                kPatchFile, static_cast<int>(Engine::JsonNesting::kLimit));
            break;
    }
    // Reached by the three rejected results. The settings keys stay, so the next load of the same
    // document passes the digest test, finds no patch file and returns early.
    RemoveFile(patch);
}
}  // namespace

Talvane::Initialization::CoreInitializer& Core::initializer() {
    State& s = state();
    // Created on first use. The configuration is passed as a function, so the document is not
    // fetched until the initializer asks for it while creating services.
    if (!s.initializer)
        s.initializer = std::make_unique<Talvane::Initialization::CoreInitializer>(
            Talvane::Initialization::ServiceRegistry::Services(),
            []() -> Talvane::Config::Config& { return Core::Config(); });
    return *s.initializer;
}

bool Core::Bootstrap(std::string* error) {
    Talvane::Utility::ThreadUtility::SetMainThreadId();
    Talvane::Utility::CachedApplicationValues::CacheRuntimeValues();
    // Building the logger reads the "logger" node, which loads the document; a document that is
    // not JSON was reported then. A logger built earlier (before the folders were set) read
    // it from elsewhere: read it again now.
    State& s = state();
    // The counter tells whether the next call led to a load, which configLoaded could not: it may
    // already be true from an earlier one.
    unsigned loadsBefore = s.loads;
    // Called for its effect of building the logger; the result is not needed.
    Log::IsCreated();
    if (s.loads == loadsBefore) {
        try {
            LoadLocalConfig();
        } catch (const Talvane::Config::CorruptedConfigException&) {
            // Logged; reported below.
        }
    }
    // The flag decides and not a caught exception, since the load may have run inside Config(),
    // which catches it.
    if (s.lastLoadCorrupted) {
        if (error) *error = Talvane::Config::CorruptedConfigException().what();
        return false;
    }
    auto facade = Config().GetDeserializedPropertyTree<Talvane::ServicesFacadeConfig>(
        Talvane::ServicesFacadeConfig::ConfigKey);
    // True here means that the configuration can be used, not that services are running.
    if (!facade->initializeCoreAutomatically) return true;
    try {
        Initialize();
    } catch (const Talvane::Initialization::CyclicDependencyException& e) {
        if (error) *error = e.what();  // logged by the initializer
        return false;
    }
    return true;
}

Talvane::Config::Config& Core::Config() {
    State& s = state();
    // A failed load also counts as loaded, so a corrupted document is reported once and not again
    // on every access.
    if (!s.configLoaded && !s.configLoading) {
        try {
            LoadLocalConfig();
        } catch (const Talvane::Config::CorruptedConfigException&) {
            // Logged; the document stays empty and every node answers its defaults.
        }
    }
    return s.config;
}

void Core::SetReadConfigFromStreamingAssets(bool value) {
    state().readStreamingAssets = value;
}

bool Core::IsConfigHashValid() {
    return state().hashValid;
}

void Core::LoadLocalConfig() {
    State& s = state();
    // Raised before anything can log, so a logger built during the load gets the current document
    // from Config().
    s.configLoading = true;
    ++s.loads;
    // Runs on every way out, including the throws below. Without it a failed load would leave
    // configLoading set, and Config() would not load by itself again.
    struct Done {
        State& s;
        ~Done() {
            s.configLoading = false;
            s.configLoaded = true;
        }
    } done{s};

    s.lastLoadCorrupted = false;
    std::optional<std::string> text;
    bool fromResource = false;
    // A document that is there and cannot be read stops start-up like a corrupted one: going
    // on with the other copy, or with none, would hide which settings are in force. Only a
    // document that is not there at all is a warning.
    auto unreadable = [&s](const std::string& what) {
        s.lastLoadCorrupted = true;
        Log::ErrorFormat("Config file '{0}' cannot be read.", what);
        throw Talvane::Config::CorruptedConfigException();
    };
    if (s.readStreamingAssets) {
        fs::path file = fs::path(Engine::Paths::streamingAssetsPath()) / "Core" / "config.json";
        // When this file is absent, the packed resource is used instead.
        if (fs::is_regular_file(file)) {
            text = ReadFile(file);
            if (!text) unreadable(file.string());
        }
    }
    if (!text) {
        text = Engine::Resources::LoadText("Core/config");
        fromResource = text.has_value();
        // LoadText gives no text both for a missing resource and for one that fails to load;
        // Exists tells the two apart.
        if (!text && Engine::Resources::Exists("Core/config")) unreadable("Resources/Core/config");
    }
    if (!text) {
        // With no document at all the load succeeds, and the configuration keeps what it held
        // before.
        s.hashValid = true;
        // The logger may still be under construction at this point, as building it is one of the
        // things that trigger a load.
        if (Log::IsCreated()) {
            Log::Warning("Local config not found");
        } else {
            Engine::Console::LogWarning("Local config not found");
        }
        return;
    }
    // Taken from the raw text before the patch is applied, so a patched document keeps its
    // identity and its patch still matches on the next load.
    std::string digest = Talvane::Utility::CryptographyUtility::MD5(*text);
    // A text from the streaming assets folder passes whatever its digest is; only the packed
    // resource is compared.
    s.hashValid = !fromResource || digest == Talvane::Data::Config::ConfigHash::HashValue;

    std::optional<nlohmann::json> tree = Talvane::Config::ConfigDocument::Parse(*text);
    if (!tree) {
        s.lastLoadCorrupted = true;
        Log::Error("Corrupted config file. Check config.json.");
        throw Talvane::Config::CorruptedConfigException();
    }
    ApplyPatch(*tree, digest);
    // The document is replaced last, so each throw above leaves the previous configuration in
    // force.
    s.config.Update(std::move(*tree));
}

bool Core::IsShuttingDown() {
    return state().shuttingDown;
}

void Core::Initialize(std::function<void(bool)> callback) {
    auto& init = initializer();
    if (init.IsInitialized() || init.IsInitializing()) {
        // The caller's callback is dropped on purpose: the running or finished start-up belongs to
        // an earlier request.
        init.Initialize(nullptr);  // logs why it is refused
        return;
    }
    State& s = state();
    // Raised before the load, so a handler can still choose where the document is read from.
    s.willInitialize.Invoke();
    auto finish = [callback = std::move(callback)](bool success) {
        State& st = state();
        if (success) {
            st.initializationSucceeded.Invoke();
        } else {
            st.initializationFailed.Invoke();
        }
        if (callback) callback(success);
    };
    try {
        // Loads even if the document was loaded before, so a restart picks up a changed document
        // or patch.
        LoadLocalConfig();
    } catch (const Talvane::Config::CorruptedConfigException&) {
        // The initializer has not been started yet, so the failure is reported from here and a
        // later call may try again.
        finish(false);
        return;
    }
    auto facade = Config().GetDeserializedPropertyTree<Talvane::ServicesFacadeConfig>(
        Talvane::ServicesFacadeConfig::ConfigKey);
    // The scene load is only started; the services begin without waiting for it.
    if (!facade->coreInitScenePath.empty())
        Engine::SceneManager::LoadSceneAsync(facade->coreInitScenePath,
                                             Engine::LoadSceneMode::Additive);
    // On a dependency cycle the initializer first calls finish with false and then throws, so
    // handlers have heard of the failure before the caller sees the exception.
    init.Initialize(std::move(finish));
}

void Core::Deinitialize(std::function<void()> callback) {
    auto& init = initializer();
    if (!init.IsInitialized() || init.IsDeinitializing()) {
        // The two refusals treat the callback differently: it is called at once when Core is not
        // initialised, and dropped when a tear-down is already running.
        init.Deinitialize(std::move(callback), false);  // logs why it is refused
        return;
    }
    state().willDeinitialize.Invoke();
    init.Deinitialize(
        [callback = std::move(callback)] {
            state().deinitialized.Invoke();
            if (callback) callback();
        },
        false);
}

void Core::ShutDown(bool clearServiceInstances, std::function<void()> callback) {
    auto& init = initializer();
    if (!init.IsInitialized() || init.IsDeinitializing()) {
        init.Deinitialize(std::move(callback), clearServiceInstances);
        return;
    }
    State& s = state();
    // Stays set until the last service is down, which may be long after this function has returned
    // if a service reports late.
    s.shuttingDown = true;
    s.willDeinitialize.Invoke();
    init.Deinitialize(
        [callback = std::move(callback)] {
            State& st = state();
            auto facade = Core::Config().GetDeserializedPropertyTree<Talvane::ServicesFacadeConfig>(
                Talvane::ServicesFacadeConfig::ConfigKey);
            if (!facade->coreInitScenePath.empty() &&
                Engine::SceneManager::GetSceneByName(facade->coreInitScenePath))
                Engine::SceneManager::UnloadSceneAsync(facade->coreInitScenePath);
            // Cleared before the event. The initializer has reset its own flags by then as well,
            // so a handler may start Core again.
            st.shuttingDown = false;
            st.deinitialized.Invoke();
            if (callback) callback();
        },
        clearServiceInstances);
}

Engine::Event<>& Core::WillInitialize() {
    return state().willInitialize;
}
Engine::Event<>& Core::InitializationSucceeded() {
    return state().initializationSucceeded;
}
Engine::Event<>& Core::InitializationFailed() {
    return state().initializationFailed;
}
Engine::Event<>& Core::WillDeinitialize() {
    return state().willDeinitialize;
}
Engine::Event<>& Core::Deinitialized() {
    return state().deinitialized;
}

// Null until services have been ordered, and again after a tear-down that cleared the instances.
Talvane::ICoreServiceBase* Core::Slot(std::string_view name) {
    return initializer().Slot(name);
}

Talvane::IEngineLoopHostService* Core::EngineLoopHost() {
    // The cast yields null both for an empty slot and for a service that does not implement the
    // interface. The other typed slots work the same way.
    return dynamic_cast<Talvane::IEngineLoopHostService*>(Slot("EngineLoopHost"));
}
Talvane::IActivityService* Core::Activity() {
    return dynamic_cast<Talvane::IActivityService*>(Slot("Activity"));
}
Talvane::Input::IInputService* Core::Input() {
    return dynamic_cast<Talvane::Input::IInputService*>(Slot("Input"));
}
Talvane::Logging::ILoggerConfiguratorService* Core::LoggerConfigurator() {
    return dynamic_cast<Talvane::Logging::ILoggerConfiguratorService*>(Slot("LoggerConfigurator"));
}

void Core::ResetForTesting() {
    ResetForTesting(Talvane::Initialization::ServiceRegistry::Services());
}

void Core::ResetForTesting(std::vector<Talvane::Initialization::ServiceInfo> services) {
    State& s = state();
    // Goes straight to the initializer, so none of Core's tear-down events are raised.
    if (s.initializer && s.initializer->IsInitialized()) s.initializer->Deinitialize(nullptr, true);
    // Replacing the initializer also cuts off a tear-down that is still waiting: its late
    // callbacks find their liveness token expired.
    s.initializer = std::make_unique<Talvane::Initialization::CoreInitializer>(
        std::move(services), []() -> Talvane::Config::Config& { return Core::Config(); });
    // Emptied and marked as not loaded, so the next Config() call reads the document afresh. The
    // load counter may keep its value, because it is only compared before and after a call.
    s.config.Update(nlohmann::json::object());
    s.configLoaded = false;
    s.hashValid = true;
    s.lastLoadCorrupted = false;
    s.readStreamingAssets = false;
    s.shuttingDown = false;
}
