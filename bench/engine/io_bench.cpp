// Stored settings: what one durable write and one read cost. Runs on a private temporary
// data folder on the same file system as the system's temporary directory.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Console.h"
#include "engine/io/Paths.h"
#include "engine/io/Settings.h"

namespace {

// Holds the process-wide settings store open on a fresh folder for one scope. Each benchmark call
// builds its own, so no run starts with keys left by another, and two must not overlap.
class TempStore {
public:
    explicit TempStore(Engine::Settings::Durability durability) {
        std::string pattern = (std::filesystem::temp_directory_path() / "billow-bench-XXXXXX");
        // mkdtemp overwrites the X's in place, so it needs a writable, null-terminated copy of the
        // pattern.
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        dir_ = ::mkdtemp(buf.data()) ? buf.data() : "/tmp";
        Engine::Settings::Open(dir_ + "/settings.db");
        Engine::Settings::SetDurability(durability);
    }
    ~TempStore() {
        // Closed first, so the database is no longer open when its folder is deleted.
        Engine::Settings::Close();
        Engine::Settings::SetDurability(Engine::Settings::Durability::ProcessCrash);
        // With an error code, remove_all reports a failed delete here instead of throwing out of
        // the destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

private:
    std::string dir_;
};

void BM_SettingsSetInt(benchmark::State& state) {
    TempStore store(static_cast<Engine::Settings::Durability>(state.range(0)));
    int i = 0;
    // Counting up means no write repeats the value before it.
    for (auto _ : state) Engine::Settings::SetInt("Coins", ++i);
    state.SetLabel(state.range(0) ? "survives power loss" : "survives process kill");
}
BENCHMARK(BM_SettingsSetInt)
    ->Arg(0)
    ->Arg(1)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

void BM_SettingsSetString(benchmark::State& state) {
    TempStore store(Engine::Settings::Durability::ProcessCrash);
    std::string value(static_cast<size_t>(state.range(0)), 'x');
    for (auto _ : state) {
        // Steps the first letter round the alphabet so successive values differ at constant
        // length: 'x' (23) gives 'y', then 'z', then 25 + 1 wraps to 'a'.
        value[0] = static_cast<char>('a' + (value[0] - 'a' + 1) % 26);
        Engine::Settings::SetString("MP_IMP_LIST", value);
    }
}
BENCHMARK(BM_SettingsSetString)
    ->Arg(64)
    ->Arg(16 << 10)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

void BM_SettingsGetInt(benchmark::State& state) {
    TempStore store(Engine::Settings::Durability::ProcessCrash);
    // Fills the store before timing, so the lookup runs among 100 keys.
    for (int k = 0; k < 100; ++k) Engine::Settings::SetInt("key" + std::to_string(k), k);
    int64_t sum = 0;
    for (auto _ : state) sum += Engine::Settings::GetInt("key42");
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_SettingsGetInt)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
