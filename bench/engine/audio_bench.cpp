// Costs of the sound: starting an effect, the mixer's callback with voices playing, and
// loading every shipped effect at start-up. The mixer runs on SDL's dummy driver, which calls
// the callback in real time on its own thread exactly as a sound card would.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_mixer.h>
#include <time.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

#include "engine/audio/Audio.h"
#include "engine/audio/sdl/MixerAudioBackend.h"
#include "engine/io/Paths.h"

using namespace Engine;

namespace {

struct Mixer {
    MixerAudioBackend* backend = nullptr;
    Mixer() {
        Paths::SetDataPath(BILLOW_SOURCE_DIR "/content");
        auto b = MixerAudioBackend::Open(true, nullptr);
        backend = b.get();
        Audio::Init(std::move(b));
        Audio::PreloadAll();
    }
    ~Mixer() {
        Audio::Shutdown();
        Paths::SetDataPath("");
    }
};

void BM_StartEffect(benchmark::State& state) {
    Mixer mixer;
    for (auto _ : state) benchmark::DoNotOptimize(Audio::PlayEffect("gem"));
}
BENCHMARK(BM_StartEffect);

// What the mixer thread spends in one callback: its CPU time between two consecutive
// post-mix hooks (the mix itself, SDL's conversion and the dummy driver's loop).
struct CallbackClock {
    std::mutex m;
    std::condition_variable cv;
    double lastCpu = -1.0;
    double cost = 0.0;
    int64_t callbacks = 0;
    int bytes = 0;

    static double ThreadCpu() {
        timespec ts;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
    }
    static void PostMix(void* self, Uint8*, int len) {
        auto* c = static_cast<CallbackClock*>(self);
        double now = ThreadCpu();
        std::lock_guard lock(c->m);
        if (c->lastCpu >= 0.0) {
            c->cost = now - c->lastCpu;
            ++c->callbacks;
        }
        c->lastCpu = now;
        c->bytes = len;
        c->cv.notify_all();
    }
};

// Args: effect voices looping, and whether music streams beside them.
void BM_MixerCallback(benchmark::State& state) {
    Mixer mixer;
    const int voices = int(state.range(0));
    for (int i = 0; i < voices; ++i) Audio::StartLoop(i % 2 ? "rail_grind" : "win");
    if (state.range(1)) Audio::PlayMusic("music_run");
    CallbackClock clock;
    Mix_SetPostMix(&CallbackClock::PostMix, &clock);
    double total = 0.0;
    for (auto _ : state) {
        std::unique_lock lock(clock.m);
        int64_t seen = clock.callbacks;
        clock.cv.wait(lock, [&] { return clock.callbacks > seen; });
        state.SetIterationTime(clock.cost);
        total += clock.cost;
    }
    Mix_SetPostMix(nullptr, nullptr);
    int freq = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&freq, &format, &channels);
    const double perCallbackSeconds =
        double(clock.bytes) / double(channels * int(SDL_AUDIO_BITSIZE(format) / 8)) / freq;
    const double mean = total / double(state.iterations());
    // The share of a 60 Hz frame the mixer takes: its cost per second of sound, per frame.
    state.counters["audio_ms_per_callback"] = perCallbackSeconds * 1e3;
    state.counters["frame_percent"] = mean / perCallbackSeconds * 100.0;
    state.counters["voices"] = voices;
}
// The dummy device takes one buffer per ~12 ms of real time: a fixed number of callbacks.
BENCHMARK(BM_MixerCallback)
    ->Args({0, 0})
    ->Args({8, 0})
    ->Args({8, 1})
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_LoadAllSounds(benchmark::State& state) {
    Mixer mixer;
    int loaded = 0;
    for (auto _ : state) {
        Audio::ClearCache();
        loaded = Audio::PreloadAll();
    }
    state.counters["effects"] = loaded;
}
BENCHMARK(BM_LoadAllSounds)->Unit(benchmark::kMillisecond);

}  // namespace
