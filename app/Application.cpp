#include "app/Application.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/StartupScenes.h"
#include "engine/core/Console.h"
#include "engine/core/ContentError.h"
#include "engine/core/EngineLoop.h"
#include "engine/core/EventLog.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/io/Application.h"
#include "engine/io/Paths.h"
#include "engine/io/Settings.h"
#include "engine/io/WebRequest.h"

namespace App {
namespace {
bool HasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}
}  // namespace

int Run(const Options& o) {
    using namespace Engine;
    if (!o.dataDir.empty()) Paths::SetPersistentDataPath(o.dataDir);
    if (!o.contentDir.empty()) Paths::SetDataPath(o.contentDir);
    if (!o.eventLog.empty() && !EventLog::Open(o.eventLog)) return 1;

    bool headless = o.headless;
    if (!headless && !HasDisplay()) {
        Console::Log("No display found: running headless");
        headless = true;
    }
    if (!headless) {
        Console::Log("The window is not available in this build: running headless");
        headless = true;
    }

    Engine::Application::SetBatchMode(headless);
    Engine::Application::SetEmulateMobile(o.emulateMobile);

    MainThreadQueue::BindMainThread();
    ManualClock manual;
    RealClock real;
    if (o.speedMax) {
        EngineLoop::SetClock(&manual);
        EngineLoop::SetFixedFrameTime(1.0 / 60.0);
    } else {
        EngineLoop::SetClock(&real);
    }
    Time::SetTargetFrameRate(60);

    if (o.seed) Random::InitState(*o.seed);
    StartupScenes::Install();
    SceneManager::SetBuildList(StartupScenes::BuildList());
    EventLog::Write(
        "app_start",
        {{"headless", headless}, {"speed", o.speedMax ? "max" : "real"}, {"seed", Random::seed()}});

    int code = 0;
    try {
        SceneManager::LoadScene(0);
        int64_t frame = 0;
        while (!EngineLoop::quitRequested() && (o.frames < 0 || frame < o.frames)) {
            EngineLoop::RunFrame();
            ++frame;
        }
        EngineLoop::SendApplicationQuit();
        EventLog::Write("app_quit", {{"frames", frame}});
    } catch (const ContentError& e) {
        std::fprintf(stderr, "billow: error: %s\n", e.what());
        EventLog::Write("error", {{"message", e.what()}});
        code = 2;
    }
    EngineLoop::Reset();
    WebRequest::Shutdown();
    Settings::Close();
    EventLog::Close();
    return code;
}

}  // namespace App
