// Impression records: what TrackImpression costs the main thread with 0, 100 and 10,000
// records queued (each change of the stored queue rewrites one segment of at most 50 records),
// next to what rewriting the whole queue as one array would cost; and how many records a
// second the sender delivers one at a time to the backend on loopback.
//
//     build/release/bin/sdk_bench --benchmark_filter=Impression

#include <benchmark/benchmark.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <thread>

#include <stdlib.h>

#include "engine/core/Clock.h"
#include "engine/core/Console.h"
#include "engine/core/EngineLoop.h"
#include "engine/core/GameObject.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/SceneManager.h"
#include "engine/io/Application.h"
#include "engine/io/Paths.h"
#include "engine/io/Settings.h"
#include "platform/ServiceEndpoints.h"
#include "sdk/AdImpressionTracker.h"
#include "support/BackendFixture.h"

namespace {

using nlohmann::json;
using Tessaro::HyperCasual::AdImpressionTracker;

std::string TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "billow-imp-XXXXXX").string();
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

// A record as the mediation SDK gives one, about 450 bytes once the tracker's fields are in.
json SdkRecord(int n) {
    return {{"adunit_id", "b195f8dd8ded45fe847ad89ed1d016da"},
            {"adunit_name", "Rewarded General"},
            {"adunit_format", "Rewarded"},
            {"id", "e3f3a1c2-5b7d-4f6e-9a8b-" + std::to_string(100000000000 + n)},
            {"currency", "USD"},
            {"publisher_revenue", 0.0123},
            {"network_name", "Simulated"},
            {"network_placement_id", "placement-1234567"},
            {"country", "DE"},
            {"precision", "exact"}};
}

struct Fixture {
    explicit Fixture(const std::string& endpoint) : folder(TempFolder()) {
        Engine::MainThreadQueue::BindMainThread();
        Engine::Console::SetEchoLevel(Engine::LogLevel::Error);
        Engine::Paths::SetPersistentDataPath(folder);
        Engine::Settings::Close();
        Engine::Application::SetPlaying(true);
        Engine::EngineLoop::Reset();
        Engine::EngineLoop::SetClock(&clock);
        Engine::EngineLoop::SetFixedFrameTime(1.0 / 60.0);
        Engine::SceneManager::CreateScene("Bench");
        Platform::ServiceEndpoints::Set(Platform::ServiceEndpoint::Impressions, endpoint);
        tracker = Engine::GameObject::Create(AdImpressionTracker::kObjectName)
                      ->AddComponent<AdImpressionTracker>();
        tracker->Initialize();
    }
    ~Fixture() {
        Engine::EngineLoop::Reset();
        Engine::EngineLoop::SetClock(nullptr);
        Engine::Settings::Close();
        Platform::ServiceEndpoints::Reset();
        std::filesystem::remove_all(folder);
    }
    std::string folder;
    Engine::ManualClock clock;
    AdImpressionTracker* tracker = nullptr;
};

// No frame runs, so nothing is sent: the queue holds `queued` records throughout (one is taken
// off the front, outside the timing, after each one added).
void BM_ImpressionTrack(benchmark::State& state) {
    Fixture f("http://127.0.0.1:9");
    const auto queued = static_cast<int>(state.range(0));
    for (int n = 0; n < queued; ++n) f.tracker->TrackImpression(SdkRecord(n), "MoPub", 0.0123);
    int n = queued;
    for (auto _ : state) {
        f.tracker->TrackImpression(SdkRecord(n++), "MoPub", 0.0123);
        state.PauseTiming();
        f.tracker->queue().PopFront();
        state.ResumeTiming();
    }
    state.counters["queued"] = static_cast<double>(f.tracker->queue().size());
}
BENCHMARK(BM_ImpressionTrack)->Arg(0)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The yardstick: the whole queue rewritten as one array under one key at every change (the
// oldest record taken off and a new one added, so that every write stores a new text).
void BM_ImpressionWholeListRewrite(benchmark::State& state) {
    std::string folder = TempFolder();
    Engine::Paths::SetPersistentDataPath(folder);
    Engine::Settings::Close();
    auto recordText = [](int n) {
        json r = SdkRecord(n);
        AdImpressionTracker::AddFieldsToImpressionData(r, "MoPub");
        return r.dump();
    };
    std::deque<std::string> records;
    int n = 0;
    for (; n < state.range(0); ++n) records.push_back(recordText(n));
    for (auto _ : state) {
        if (!records.empty()) records.pop_front();
        records.push_back(recordText(n++));
        std::string text = "[";
        for (const std::string& r : records) text += (text.size() > 1 ? "," : "") + r;
        text += "]";
        Engine::Settings::SetString("MP_IMP_LIST", text);
    }
    Engine::Settings::Close();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ImpressionWholeListRewrite)
    ->Arg(0)
    ->Arg(100)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);

// Records queued, then sent one at a time, each only after the endpoint answered the one
// before; frames run back to back, the sender does not wait for them.
void BM_ImpressionDelivery(benchmark::State& state) {
    BillowTest::BackendFixture backend;
    Fixture f(backend.url());
    const int count = static_cast<int>(state.range(0));
    double records = 0;
    for (auto _ : state) {
        state.PauseTiming();
        backend.Reset();
        for (int n = 0; n < count; ++n) f.tracker->TrackImpression(SdkRecord(n), "MoPub", 0.0123);
        state.ResumeTiming();
        while (!f.tracker->queue().empty()) {
            Engine::EngineLoop::RunFrame();
            while (f.tracker->sending()) std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        records += count;
    }
    state.counters["records_per_second"] = benchmark::Counter(records, benchmark::Counter::kIsRate);
    state.counters["stored"] = static_cast<double>(backend.Impressions().size());
}
BENCHMARK(BM_ImpressionDelivery)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
