#include "app/Application.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/FrameTimes.h"
#include "app/OwnAdDemo.h"
#include "app/RemoteAssetsLoad.h"
#include "app/SdkDemo.h"
#include "app/StartupScenes.h"
#include "engine/audio/Audio.h"
#include "engine/audio/sdl/MixerAudioBackend.h"
#include "engine/core/Console.h"
#include "engine/core/ContentError.h"
#include "engine/core/EngineLoop.h"
#include "engine/core/EventLog.h"
#include "engine/core/FrameProfile.h"
#include "engine/core/Lockstep.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/Prefab.h"
#include "engine/input/Input.h"
#include "engine/input/InputRecorder.h"
#include "engine/input/InputScript.h"
#include "engine/io/Application.h"
#include "engine/io/Paths.h"
#include "engine/io/Settings.h"
#include "engine/io/WebRequest.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/gl/GLRenderer.h"
#include "engine/window/Window.h"
#include "foundation/core/Core.h"
#include "game/AutoPlayer.h"
#include "game/GameManager.h"
#include "game/SceneLoadManager.h"
#include "platform/AnalyticsUploader.h"
#include "platform/CrashReporter.h"
#include "platform/DesktopActivity.h"
#include "platform/DesktopPlatform.h"
#include "platform/LaunchIntent.h"
#include "platform/PrivacyPopup.h"
#include "platform/ServiceEndpoints.h"
#include "platform/ads/AdSimulatorSettings.h"
#include "platform/ads/AdSimulators.h"
#include "privacy/IConsentService.h"
#include "privacy/SystemLocaleProvider.h"
#include "sdk/FirebaseRemoteConfig.h"
#include "sdk/VELMORA.h"
#include "ui/ScreenTour.h"

namespace App {
namespace {
// Sound on the desktop's device, or on SDL's silent dummy driver headless or when there is no
// device; without even that the audio service runs with no backend and the same records.
void StartAudio(bool headless, bool mute) {
    using namespace Engine;
    std::string problem;
    auto backend = MixerAudioBackend::Open(headless, &problem);
    if (!problem.empty()) {
        Console::LogWarning("No sound device (" + problem + "): the game runs on without sound");
        EventLog::Write("audio_device", {{"status", "none"}, {"message", problem}});
    }
    if (backend)
        EventLog::Write("audio_device", {{"status", "open"},
                                         {"driver", backend->driver()},
                                         {"frequency", backend->frequency()},
                                         {"channels", backend->channels()}});
    Audio::Init(std::move(backend));
    if (mute) Audio::MuteForThisRun();
    Audio::PreloadAll();
}

bool HasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

// Seconds of the run's frames spent in each part of the game (FrameProfile).
using PartSeconds = std::array<double, size_t(Engine::FramePart::Count)>;

PartSeconds TakePartSeconds() {
    PartSeconds out{};
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = Engine::FrameProfile::Seconds(Engine::FramePart(i));
    return out;
}

// The frame rate of the run and where its frames' time went, in the log and as the event
// log's last record.
void ReportFrameRate(const FrameTimes& t, const PartSeconds& parts) {
    using Engine::Console;
    const double mean = t.meanMs(), p99 = t.PercentileMs(0.99);
    const double fps = mean > 0 ? 1000.0 / mean : 0.0;
    char line[160];
    std::snprintf(line, sizeof line,
                  "Frames: %lld, mean %.2f ms (%.1f fps), p99 %.2f ms, max %.2f ms; per frame:",
                  static_cast<long long>(t.count()), mean, fps, p99, t.maxMs());
    // One line, so that whoever compares runs sets all of the wall clock's figures aside at
    // once; then each part's mean per frame.
    std::string text = line;
    nlohmann::json partsMs = nlohmann::json::object();
    for (size_t i = 0; i < parts.size(); ++i) {
        const double ms = t.count() ? parts[i] * 1000.0 / double(t.count()) : 0.0;
        const char* name = Engine::FrameProfile::Name(Engine::FramePart(i));
        partsMs[name] = ms;
        std::snprintf(line, sizeof line, "%s %s %.3f ms", i ? "," : "", name, ms);
        text += line;
    }
    Console::Log(text);
    Engine::EventLog::Write("frame_rate", {{"frames", t.count()},
                                           {"mean_ms", mean},
                                           {"p99_ms", p99},
                                           {"max_ms", t.maxMs()},
                                           {"fps", fps},
                                           {"parts_ms", std::move(partsMs)}});
}

// Whether `file` names something inside `folder`, after resolving links and "..".
bool InsideFolder(const std::string& file, const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path f = fs::weakly_canonical(fs::absolute(file, ec), ec);
    fs::path d = fs::weakly_canonical(fs::absolute(folder, ec), ec);
    if (ec) return false;
    auto [dEnd, fAt] = std::mismatch(d.begin(), d.end(), f.begin(), f.end());
    return dEnd == d.end() && fAt != f.end();
}
}  // namespace

int Run(const Options& o) {
    using namespace Engine;
    if (!o.dataDir.empty()) Paths::SetPersistentDataPath(o.dataDir);
    if (!o.contentDir.empty()) Paths::SetDataPath(o.contentDir);
    if (!o.eventLog.empty() && InsideFolder(o.eventLog, Paths::persistentDataPath())) {
        // Opening it would truncate stored progress (settings.db) or a cached file.
        std::fprintf(stderr,
                     "billow: error: --event-log %s is inside the data folder %s, whose files "
                     "belong to the game\n",
                     o.eventLog.c_str(), Paths::persistentDataPath().c_str());
        return 1;
    }
    if (!o.eventLog.empty() && !EventLog::Open(o.eventLog)) return 1;

    bool headless = o.headless;
    if (!headless && !HasDisplay()) {
        Console::Log("No display found: running headless");
        headless = true;
    }
    if (headless && !o.screenTour.empty()) {
        std::fprintf(stderr,
                     "billow: error: --screen-tour needs a window, and this run is headless\n");
        EventLog::Close();
        return 1;
    }
    if (headless && !o.screenshot.empty()) {
        // A headless run has no pixels: saying so now beats an empty file after the run.
        std::fprintf(stderr,
                     "billow: error: --screenshot needs a window, and this run is headless\n");
        EventLog::Close();
        return 1;
    }

    // The window and its renderer; the GL objects go before the context that owns them.
    std::unique_ptr<Window> window;
    std::unique_ptr<GLRenderer> renderer;
    if (!headless) {
        std::string why;
        window = Window::Create({}, &why);
        if (window) renderer = GLRenderer::Create([w = window.get()] { w->SwapBuffers(); }, &why);
        if (!renderer) {
            renderer.reset();
            window.reset();
            if (!o.screenshot.empty()) {
                std::fprintf(stderr, "billow: error: --screenshot needs a window: %s\n",
                             why.c_str());
                EventLog::Close();
                return 1;
            }
            Console::LogWarning("The window could not be opened (" + why + "): running headless");
            headless = true;
        } else {
            Console::Log("Window " + std::to_string(window->pixelWidth()) + "x" +
                         std::to_string(window->pixelHeight()) + ", " + window->glDescription());
            RenderSystem::Instance().SetRenderer(renderer.get());
            Input::AddSource(window.get());
        }
    }

    Engine::Application::SetBatchMode(headless);
    Engine::Application::SetEmulateMobile(o.emulateMobile);
    // The URL opener and the advertising identifier; the bridge's classes register themselves.
    Platform::DesktopPlatform::Install();
    // Nobody can click a headless popup: the flag answers it as a user who accepts.
    // The screen tour answers it too: the tour is about the game's own screens.
    Platform::PrivacyPopup::SetAcceptAutomatically((headless && o.acceptPrivacy) ||
                                                   !o.screenTour.empty());
    try {
        Talvane::Privacy::SystemLocaleProvider::Initialize();
    } catch (const std::exception& e) {
        Console::LogWarning(std::string("The device locale could not be read: ") + e.what());
    }
    StartAudio(headless, o.mute);
    if (!o.backend.empty()) Platform::ServiceEndpoints::UseBackend(o.backend);
    if (!o.caFile.empty()) WebRequest::SetCaFile(o.caFile);
    {
        Platform::LaunchIntent::Pairs extras;
        for (const std::string& text : o.launchExtras) {
            std::pair<std::string, std::string> extra;
            std::string why;
            if (Platform::LaunchIntent::ParseExtra(text, &extra, &why)) extras.push_back(extra);
        }
        Platform::LaunchIntent::Set(
            o.launchUrl.empty() ? std::nullopt : std::optional<std::string>(o.launchUrl),
            std::move(extras));
    }
    if (!o.packageId.empty()) Engine::Application::SetIdentifier(o.packageId);
    if (o.storefront == "huawei" && !Engine::Application::identifier().ends_with(".huawei"))
        Engine::Application::SetIdentifier(Engine::Application::identifier() + ".huawei");
    if (o.storefront == "google" && Engine::Application::identifier().ends_with(".huawei")) {
        std::string id = Engine::Application::identifier();
        Engine::Application::SetIdentifier(id.substr(0, id.size() - 7));
    }

    MainThreadQueue::BindMainThread();
    ManualClock manual;
    RealClock real;
    SteppedRealClock stepped;
    if (o.speedMax || !o.record.empty()) {
        // A recorded session takes the same fixed steps as a --speed max run, at real pace, so
        // that its replay is the same run.
        EngineLoop::SetClock(o.speedMax ? static_cast<IClock*>(&manual) : &stepped);
        EngineLoop::SetFixedFrameTime(1.0 / 60.0);
        // The run repeats: work of other threads reports at fixed turns.
        Lockstep::SetEnabled(true);
    } else {
        EngineLoop::SetClock(&real);
    }
    Time::SetTargetFrameRate(60);

    // Crash reports go to the data folder from here on; they are sent once collection is on.
    Platform::CrashReporter::Install();
    // The analytics collector's client; its queue survives the run, so start-up sends what an
    // earlier run left.
    Platform::AnalyticsUploader::Install().Record(
        "session_start", {{"version", Engine::Application::version()},
                          {"headless", headless},
                          {"backend", Platform::ServiceEndpoints::backend().value_or("")}});
    if (o.seed) Random::InitState(*o.seed);
    // After the seed: the simulators take theirs from it unless their settings name one.
    Platform::Ads::AdSimulators::Configure(Platform::Ads::AdSimulatorSettings::Load(
        Paths::persistentDataPath() + "/" + Platform::Ads::AdSimulatorSettings::kFileName,
        o.adSim));
    // Which other apps the desktop's package manager says are installed (the cross-promotion
    // filter asks it).
    Platform::DesktopActivity::LoadInstalledPackages(
        Paths::persistentDataPath() + "/" + Platform::DesktopActivity::kInstalledPackagesFile);
    StartupScenes::Install();
    SceneManager::SetBuildList(StartupScenes::BuildList());
    EventLog::Write(
        "app_start",
        {{"headless", headless}, {"speed", o.speedMax ? "max" : "real"}, {"seed", Random::seed()}});

    // The framework's load hook: its configuration document and services start before the
    // start-up scene. A document that is there but cannot be read, or is not JSON, stops the
    // application; with no document at all it warns and every service runs on its defaults.
    int code = 0;
    std::string frameworkError;
    if (!::Core::Bootstrap(&frameworkError)) {
        std::fprintf(stderr, "billow: error: %s\n", frameworkError.c_str());
        EventLog::Write("error", {{"message", frameworkError}});
        code = 2;
    } else {
        RemoteAssetsLoad::Start(o.loadAssets);
    }

    // Unset until the screenshot frame was drawn, then whether the file was written.
    std::optional<bool> shot;
    FrameTimes frameTimes;
    PartSeconds partSeconds{};
    std::unique_ptr<TimedInputSource> script;
    std::unique_ptr<Game::AutoPlayer> autoPlayer;
    InputRecorder recorder;
    if (code == 0 && !o.record.empty()) {
        std::string why;
        if (!recorder.Start(o.record, &why)) {
            std::fprintf(stderr, "billow: error: --record: %s\n", why.c_str());
            EventLog::Write("error", {{"message", "--record: " + why}});
            code = 1;
        }
    }
    if (code == 0) {
        try {
            if (!o.script.empty()) {
                script = InputScript::Load(o.script);
                Input::AddSource(script.get());
                EventLog::Write("input_script", {{"file", o.script}, {"events", script->size()}});
            }
            // Which layers collide: shipped content, like the scenes, so a broken file stops.
            Physics::LoadLayerSettings(Paths::dataPath() + "/physics/LayerCollisionMatrix.json");
            if (!o.level.empty()) {
                Game::GameManager::levelOverride = AssetDatabase::Load<Prefab>(o.level);
                EventLog::Write("level_override", {{"level", o.level}});
            }
            if (o.autoplay) {
                autoPlayer = std::make_unique<Game::AutoPlayer>();
                Input::AddSource(autoPlayer.get());
                EventLog::Write("autoplay", {{"levels", o.levels}});
            }
            // On a phone the loading screen gives the remote configuration up to 4 s; it stops
            // waiting as soon as the fetch has come back (the values are there, or they will
            // not come).
            Game::SceneLoadManager::SetRemoteConfigurationProbe(
                [] { return Tessaro::HyperCasual::FirebaseRemoteConfig::FirebaseConfigFetched(); });
            // The loading screen holds the game until the privacy policy is accepted, as the
            // publisher's facade and its consent service report it.
            Game::SceneLoadManager::AddReleaseCondition("privacy policy accepted", [] {
                using Tessaro::HyperCasual::VELMORA;
                using namespace Talvane::Privacy;
                auto* consent = VELMORA::Instance() ? VELMORA::ConsentService() : nullptr;
                return consent && consent->GetConsentStatus(ConsentType::PrivacyPolicy) ==
                                      ConsentStatus::Granted;
            });
            SceneManager::LoadScene(0);
            if (!o.screenTour.empty()) Game::ScreenTour::Start(o.screenTour);
            if (o.sdkDemo) SdkDemo::Install();
            if (auto unit = OwnAdDemo::ParseUnit(o.ownAd)) OwnAdDemo::Install(*unit);
            int64_t frame = 0;
            auto frameStart = std::chrono::steady_clock::now();
            while (!EngineLoop::quitRequested() && (o.frames < 0 || frame < o.frames)) {
                if (o.levels > 0 && Game::GameManager::LevelsFinished() >= o.levels) break;
                if (!o.screenshot.empty() && frame + 1 == o.frames)
                    RenderSystem::Instance().RequestScreenshot(o.screenshot,
                                                               [&shot](bool ok) { shot = ok; });
                EngineLoop::RunFrame();
                ++frame;
                // From one frame's start to the next: the work, the wait for the frame rate
                // and the buffer swap.
                const auto now = std::chrono::steady_clock::now();
                frameTimes.Add(std::chrono::duration<double, std::milli>(now - frameStart).count());
                frameStart = now;
            }
            partSeconds = TakePartSeconds();
            EngineLoop::SendApplicationQuit();
            EventLog::Write("stored_counters", Game::GameManager::StoredCounters());
            if (!o.record.empty()) {
                std::string why;
                const bool kept = recorder.Finish(&why);
                EventLog::Write("input_recorded", {{"file", o.record},
                                                   {"events", recorder.recorded()},
                                                   {"left_out", recorder.leftOut()},
                                                   {"written", kept}});
                if (!kept) {
                    std::fprintf(stderr, "billow: error: --record: %s\n", why.c_str());
                    code = 1;
                } else {
                    Console::Log("Recorded " + std::to_string(recorder.recorded()) +
                                 " input events to " + o.record);
                }
                if (recorder.leftOut() > 0)
                    Console::LogWarning(std::to_string(recorder.leftOut()) +
                                        " input events the script format cannot hold (other "
                                        "buttons or fingers, window resizes) were left out");
            }
            if (script)
                EventLog::Write("input_script_end",
                                {{"played", script->played()}, {"events", script->size()}});
            EventLog::Write("app_quit", {{"frames", frame}});
            if (!o.screenshot.empty()) {
                if (shot.value_or(false)) {
                    Console::Log("Screenshot of frame " + std::to_string(frame) + " saved to " +
                                 o.screenshot);
                } else {
                    std::string why = shot ? RenderSystem::Instance().screenshotError()
                                           : "the run ended before its frame";
                    std::fprintf(stderr, "billow: error: the screenshot %s was not saved: %s\n",
                                 o.screenshot.c_str(), why.c_str());
                    code = 1;
                }
            }
        } catch (const ContentError& e) {
            std::fprintf(stderr, "billow: error: %s\n", e.what());
            EventLog::Write("error", {{"message", e.what()}});
            code = 2;
        }
    }
    // Delivers what the collector can take quickly; the rest waits in the queue file.
    Platform::AnalyticsUploader::Uninstall();
    // An asynchronous service may finish stopping in a later frame; the registry bounds the
    // wait, and the frames here only give it the time.
    bool tornDown = false;
    ::Core::ShutDown(true, [&tornDown] { tornDown = true; });
    for (int i = 0; !tornDown && i < 1200; ++i) EngineLoop::RunFrame();
    RemoteAssetsLoad::Clear();
    if (script) Input::RemoveSource(script.get());
    if (autoPlayer) Input::RemoveSource(autoPlayer.get());
    EngineLoop::Reset();
    if (window) {
        Input::RemoveSource(window.get());
        RenderSystem::Instance().SetRenderer(nullptr);
        renderer.reset();
        window.reset();
    }
    Platform::DesktopPlatform::Uninstall();
    Audio::Shutdown();
    WebRequest::Shutdown();
    Settings::Close();
    ReportFrameRate(frameTimes, partSeconds);
    // A run asked for its record and did not keep it whole has failed (the reason was printed).
    if (!EventLog::Close() && code == 0) code = 1;
    return code;
}

}  // namespace App
