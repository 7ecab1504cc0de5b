// Costs of the framework foundation: a log message nobody shows, a shown message with one
// argument, both side by side with spdlog at the same levels and doing the same work (no time
// stamp on either side), and the registry's start-up with this system's services.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "engine/core/Clock.h"
#include "engine/core/Console.h"
#include "engine/core/EngineLoop.h"
#include "engine/io/Paths.h"
#include "engine/io/Settings.h"
#include "foundation/core/Core.h"
#include "foundation/logger/Log.h"
#include "foundation/logger/Logger.h"
#include "foundation/reflection/ClassRegistry.h"

using Talvane::Log;
using namespace Talvane::FilteredLogger;

namespace {

// Counts how often an argument is turned into text: a filtered message must not do it.
struct Counted {
    int value;
};
int64_t formatted = 0;
}  // namespace

template <>
struct fmt::formatter<Counted> : fmt::formatter<int> {
    auto format(const Counted& c, fmt::format_context& ctx) const {
        ++formatted;
        return fmt::formatter<int>::format(c.value, ctx);
    }
};

namespace {

// Takes the text and throws it away.
class NullOutput : public Output::ILoggerOutput {
public:
    void Log(std::string_view message, uint32_t, Severity, const Engine::Object*) override {
        benchmark::DoNotOptimize(message.data());
    }
    void Log(std::string_view message, uint32_t, Severity) override {
        benchmark::DoNotOptimize(message.data());
    }
};
TALVANE_LOGGER_OUTPUT(NullOutput, "Bench.NullOutput");

// Errors only, to the null output, in place of the built-in output.
class ErrorsToNull : public Config::ILoggerOutputConfig {
public:
    const std::vector<Config::CategoryConfig>* Categories() override { return nullptr; }
    Severity TypeFilter() const override { return Severity::Error; }
    const Engine::TypeInfo* OutputProviderType() const override {
        return Engine::TypeRegistry::Find(typeid(NullOutput));
    }
    bool DisableBuiltInOutput() const override { return true; }
};

void UseBenchLogger() {
    static bool done = [] {
        Log::ReplaceLoggerForTesting(
            std::make_unique<Logger>(std::vector<std::shared_ptr<ILoggerOutputConfigLoader>>{}));
        Log::AddConfig(std::make_shared<ErrorsToNull>());
        return true;
    }();
    (void)done;
}

std::shared_ptr<spdlog::logger> SpdlogAtErrorLevel() {
    static auto logger = [] {
        auto l = std::make_shared<spdlog::logger>("bench",
                                                  std::make_shared<spdlog::sinks::null_sink_st>());
        l->set_level(spdlog::level::err);
        return l;
    }();
    return logger;
}

void BM_Ours_FilteredOut(benchmark::State& state) {
    UseBenchLogger();
    formatted = 0;
    int i = 0;
    for (auto _ : state) Log::InfoFormat("value {0}", Counted{++i});
    state.counters["formats"] = static_cast<double>(formatted);
}
BENCHMARK(BM_Ours_FilteredOut);

void BM_Spdlog_FilteredOut(benchmark::State& state) {
    auto logger = SpdlogAtErrorLevel();
    formatted = 0;
    int i = 0;
    for (auto _ : state) logger->info("value {}", Counted{++i});
    state.counters["formats"] = static_cast<double>(formatted);
}
BENCHMARK(BM_Spdlog_FilteredOut);

void BM_Ours_AcceptedOneArgument(benchmark::State& state) {
    UseBenchLogger();
    int i = 0;
    for (auto _ : state) Log::ErrorFormat("value {0}", ++i);
}
BENCHMARK(BM_Ours_AcceptedOneArgument);

// spdlog stamps every message with the wall clock, which ours does not (its outputs write to
// the engine console, which keeps no time). Equal work: the steps of spdlog's own formatted
// call (format into its memory buffer, build the record, hand it to the sink) with the time
// handed in, so both format the same text ("value {0}", one int) and give it to an output that
// drops it. The stamped figure follows, for what the clock read adds.
void BM_Spdlog_AcceptedOneArgument(benchmark::State& state) {
    auto logger = SpdlogAtErrorLevel();
    const auto stamp = spdlog::log_clock::now();
    int i = 0;
    for (auto _ : state) {
        spdlog::memory_buf_t buf;
        fmt::format_to(std::back_inserter(buf), "value {0}", ++i);
        logger->log(stamp, spdlog::source_loc{}, spdlog::level::err,
                    spdlog::string_view_t(buf.data(), buf.size()));
    }
}
BENCHMARK(BM_Spdlog_AcceptedOneArgument);

void BM_Spdlog_AcceptedOneArgumentWithClock(benchmark::State& state) {
    auto logger = SpdlogAtErrorLevel();
    int i = 0;
    for (auto _ : state) logger->error("value {}", ++i);
}
BENCHMARK(BM_Spdlog_AcceptedOneArgumentWithClock);

// Core's start-up with the registered services and the shipped configuration document: reading
// and checking the document, ordering, creating and initialising the services, and their log
// lines (delivered, not printed).
void BM_RegistryStartUp(benchmark::State& state) {
    Engine::Console::SetEcho(false);
    Engine::Paths::SetDataPath(std::string(BILLOW_SOURCE_DIR) + "/content");
    Engine::Paths::SetPersistentDataPath(std::string(BILLOW_SOURCE_DIR) + "/build/bench-data");
    Engine::ManualClock clock;
    Engine::EngineLoop::SetClock(&clock);
    bool ok = true;
    for (auto _ : state) {
        state.PauseTiming();
        Core::ResetForTesting();
        Engine::EngineLoop::Reset();
        state.ResumeTiming();
        Core::Initialize([&ok](bool success) { ok = ok && success; });
    }
    Core::ResetForTesting();
    Engine::EngineLoop::Reset();
    Engine::EngineLoop::SetClock(nullptr);
    Engine::Settings::Close();
    Engine::Console::SetEcho(true);
    if (!ok) state.SkipWithError("start-up failed");
}
BENCHMARK(BM_RegistryStartUp)->Unit(benchmark::kMicrosecond);

// Prints ours against spdlog's after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                perIteration[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> perIteration;  // in the run's time unit (ns here)
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* what : {"FilteredOut", "AcceptedOneArgument"}) {  // equal work
        auto ours = reporter.perIteration.find(std::string("BM_Ours_") + what);
        auto theirs = reporter.perIteration.find(std::string("BM_Spdlog_") + what);
        if (ours == reporter.perIteration.end() || theirs == reporter.perIteration.end()) continue;
        std::printf("%-20s ours %8.2f ns   spdlog %8.2f ns   ours/spdlog %.2f\n", what,
                    ours->second, theirs->second, ours->second / theirs->second);
    }
    auto ours = reporter.perIteration.find("BM_Ours_AcceptedOneArgument");
    auto stamped = reporter.perIteration.find("BM_Spdlog_AcceptedOneArgumentWithClock");
    if (ours != reporter.perIteration.end() && stamped != reporter.perIteration.end())
        std::printf(
            "%-20s ours %8.2f ns   spdlog %8.2f ns   ours/spdlog %.2f (spdlog reads the "
            "clock, ours does not)\n",
            "AcceptedWithClock", ours->second, stamped->second, ours->second / stamped->second);
    benchmark::Shutdown();
    return 0;
}
