// From a service's start to its first ready interstitial, on loopback: the waterfall fetched
// over HTTP from a server of the benchmark's own (the example backend's content), parsed,
// queued, and the advert's two creatives downloaded into a fresh cache through the assets
// service. Each iteration starts from an empty cache.
//     build/ci/bin/crosspromo_bench --benchmark_filter=WaterfallToReady

#include <benchmark/benchmark.h>

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "assets/AssetsService.h"
#include "crosspromo/AssetsDownloadManager.h"
#include "crosspromo/CrossPromoService.h"
#include "engine/core/Clock.h"
#include "engine/core/Console.h"
#include "engine/core/EngineLoop.h"
#include "engine/core/SceneManager.h"
#include "engine/io/Application.h"
#include "engine/io/Paths.h"
#include "foundation/core/Core.h"
#include "platform/ServiceEndpoints.h"

namespace {

namespace fs = std::filesystem;
using namespace Talvane::CrossPromo;

// Returns the whole file as bytes. A file that cannot be opened gives an empty string, not an
// error.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void BM_WaterfallToFirstReadyAdvert(benchmark::State& state) {
    const fs::path example = fs::path(BILLOW_SOURCE_DIR) / "tools/backend/example";
    httplib::Server server;
    // The port is bound before the serving thread starts, because the base address has to be known
    // to fill in the waterfall.
    int port = server.bind_to_any_port("127.0.0.1");
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    std::string waterfall = Read(example / "waterfalls/org.billow.runner/default.json");
    // Each pass replaces one placeholder, whose 12 characters are the length given to replace. The
    // address does not contain the placeholder, so the loop ends.
    for (size_t at; (at = waterfall.find("{{base_url}}")) != std::string::npos;)
        waterfall.replace(at, 12, base);
    // The handlers hold references to locals of this function, so the serving thread must be
    // joined before they go out of scope.
    server.Get("/waterfalls/org.billow.runner/default", [&](const auto&, httplib::Response& res) {
        res.set_content(waterfall, "application/json");
    });
    server.Get(R"(/creatives/([\w.-]+))", [&](const httplib::Request& req, httplib::Response& res) {
        const std::string name = req.matches[1];
        // Read from disk on each request, so the file read is part of the measured time.
        res.set_content(Read(example / "creatives" / name),
                        name.ends_with(".mp4") ? "video/mp4" : "text/html");
    });
    std::thread serving([&] { server.listen_after_bind(); });

    const fs::path root =
        fs::temp_directory_path() / ("billow-cp-bench-" + std::to_string(::getpid()));
    fs::create_directories(root / "content/Resources/Core");
    std::ofstream(root / "content/Resources/Core/config.json")
        << R"({"CrossPromo": {"waterfallsSource": "Talvane.CrossPromo.BackendWaterfallsSource"}})";
    Engine::Paths::SetDataPath((root / "content").string());
    Engine::Application::SetIdentifier("org.billow.runner");
    Platform::ServiceEndpoints::UseBackend(base);
    Engine::ManualClock clock;
    Engine::EngineLoop::Reset();
    Engine::EngineLoop::SetClock(&clock);
    Engine::SceneManager::CreateScene("Bench");
    Core::ResetForTesting({});

    Engine::Console::SetEchoLevel(Engine::LogLevel::Error);
    int64_t iteration = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh cache each time (downloads of the previous run may still be finishing).
        Engine::Paths::SetPersistentDataPath(
            (root / ("data-" + std::to_string(iteration++))).string());
        auto assets = std::make_shared<Talvane::Assets::AssetsService>();
        assets->Initialize();
        auto service = std::make_shared<CrossPromoService>();
        // Set before Initialize, so that the service's downloads go through this iteration's
        // assets service from the start. The lambda holds a shared pointer, which keeps that
        // service alive as long as the downloader exists.
        service->GetAssetsDownloadManager()->SetDownloader(
            [assets](const std::string& url, AssetsDownloadManager::Succeeded ok,
                     AssetsDownloadManager::Failed fail) {
                // The failure callback can be handed an empty pointer, hence the check before its
                // error text is read.
                assets->DownloadTemporaryResource(
                    url, 1, {}, [ok](const auto& d) { ok(d->DestinationPath()); },
                    [fail](const auto& d) { fail(d ? d->Error() : "no download"); });
                return true;
            });
        state.ResumeTiming();
        service->Initialize();
        // Uses the real clock, since nothing here advances the manual one given to the engine
        // loop.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!service->IsAdAvailable(AdUnit::Interstitial) ||
               !service->GetAd(AdUnit::Interstitial)) {
            if (std::chrono::steady_clock::now() > limit) {
                // The break leaves only the waiting loop. The services are still shut down below,
                // and the benchmark loop then ends because of the reported error.
                state.SkipWithError("no advert became ready within 10 s");
                break;
            }
            // The service makes its progress in engine frames, so the wait has to run them instead
            // of sleeping.
            Engine::EngineLoop::RunFrame();
        }
        state.PauseTiming();
        service->Deinitialize();
        assets->Deinitialize();
        state.ResumeTiming();
    }
    // Stopping makes the listen call return; without it the join would wait forever.
    server.stop();
    serving.join();
    Engine::EngineLoop::Reset();
    // The manual clock is a local, so the loop must let go of its pointer before this function
    // returns.
    Engine::EngineLoop::SetClock(nullptr);
    Platform::ServiceEndpoints::Reset();
    Core::ResetForTesting();
    Engine::Console::SetEchoLevel(Engine::LogLevel::Info);
    std::error_code ignored;
    fs::remove_all(root, ignored);
}
// Real time, because much of the wait is for the server and other threads, which this thread's CPU
// time would leave out.
BENCHMARK(BM_WaterfallToFirstReadyAdvert)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
