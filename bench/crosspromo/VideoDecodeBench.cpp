// Decoding the 540x960 H.264 creative (2 s at 30 frames per second, made by tools/creatives)
// into an engine texture: one iteration is one frame, so the time per iteration is the time
// per frame the player spends on the main thread.
//     taskset -c 0,1 build/ci/bin/crosspromo_bench --benchmark_filter=Video

#include <benchmark/benchmark.h>

#include <string>

#include "engine/render/Texture.h"
#include "engine/video/VideoDecoder.h"

namespace {

void BM_VideoDecodeToTexture(benchmark::State& state) {
    const std::string path = std::string(BILLOW_BINARY_DIR) + "/creatives/portrait-2s.mp4";
    const bool decode = state.range(0) != 0;
    Engine::VideoDecoder decoder;
    std::string error;
    if (!decoder.Open(path, decode, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    Engine::Texture texture(1, 1);
    int64_t frames = 0;
    for (auto _ : state) {
        if (!decoder.NextFrame(&texture, &error)) {
            if (!error.empty()) {
                state.SkipWithError(error.c_str());
                return;
            }
            state.PauseTiming();
            decoder.Rewind(&error);
            state.ResumeTiming();
            decoder.NextFrame(&texture, &error);
        }
        ++frames;
        benchmark::DoNotOptimize(texture.pixels().data());
    }
    state.counters["frames"] = static_cast<double>(frames);
    state.SetLabel(decode ? "540x960 to RGBA" : "headless: frame count only");
}
BENCHMARK(BM_VideoDecodeToTexture)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
