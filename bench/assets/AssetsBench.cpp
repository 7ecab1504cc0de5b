// Remote assets: download throughput against the curl command on the same 64 MB file from a
// billow-backend on loopback (a process of its own), three downloads at once, the memory a
// download takes above idle, and the lookup of a cached file.
//
//     build/ci/bin/assets_bench --benchmark_counters_tabular=true
//
// The download benchmarks report MB/s ("bytes_per_second"), curl's MB/s and our share of it
// ("vs_curl"), and the resident memory the process grew by while downloading
// ("peak_rss_above_idle_MB", sampled every millisecond).

#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "assets/AssetsService.h"
#include "assets/AssetsUtility.h"
#include "assets/Cache.h"
#include "assets/web/FileDownloadRequest.h"
#include "engine/core/Console.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/io/Paths.h"
#include "engine/io/WebRequest.h"
#include "foundation/core/Core.h"
#include "foundation/utility/ThreadUtility.h"

// Handed to posix_spawnp so that child processes inherit this environment.
extern char** environ;

namespace {
namespace fs = std::filesystem;
// 64 shifted left by 20 is 67108864 bytes.
constexpr size_t kFileBytes = 64u << 20;

std::string MakeTempDir() {
    std::string pattern = (fs::temp_directory_path() / "billow-assets-bench-XXXXXX").string();
    // mkdtemp writes the generated name over the X characters, so it needs a writable,
    // null-terminated buffer.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    return ::mkdtemp(buf.data()) ? buf.data() : "/tmp";
}

// Starts a program found through PATH and returns its process id, or 0 when it could not be
// started. The caller has to wait for the child.
pid_t Spawn(const std::vector<std::string>& args, int stdoutFd = -1) {
    std::vector<char*> argv;
    // argv needs writable strings, and its pointers lead into this copy, which must outlive the
    // spawn call.
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Redirects standard output in the child only; this process keeps its own.
    if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&fa, stdoutFd, STDOUT_FILENO);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid = 0;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

// Resident memory of this process, in bytes.
size_t ResidentBytes() {
    std::ifstream in("/proc/self/statm");
    // The second number is the resident part, counted in pages: 2560 pages of 4096 bytes are
    // 10485760 bytes.
    size_t pages = 0, resident = 0;
    in >> pages >> resident;
    return resident * size_t(::sysconf(_SC_PAGESIZE));
}

// A billow-backend serving a 64 MB file, for the whole program.
class Server {
public:
    // Built on first use and destroyed at program exit, which is when the backend is stopped and
    // its folder removed.
    static Server& Get() {
        static Server server;
        return server;
    }
    std::string Url(const std::string& file) const { return url_ + "/assets/" + file; }
    const std::string& folder() const { return folder_; }
    // The address stays empty when the pipe or the spawn failed, or when the first output line
    // held no address.
    bool ok() const { return !url_.empty(); }
    ~Server() {
        // A process id of 0 must not reach kill, which would signal this whole process group.
        // Waiting for the child comes before deleting the folder it serves from.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }

private:
    Server() {
        folder_ = MakeTempDir();
        fs::create_directories(folder_ + "/content/assets");
        {
            std::ofstream out(folder_ + "/content/assets/big.bin", std::ios::binary);
            // One 1 MB chunk of the letters a to w, repeating every 23 bytes, is written 64 times.
            std::string chunk(1 << 20, '\0');
            for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = char('a' + i % 23);
            for (size_t i = 0; i < kFileBytes / chunk.size(); ++i) out << chunk;
        }
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) return;
        pid_ = Spawn({BILLOW_BACKEND_EXE, "--port", "0", "--content", folder_ + "/content", "--data",
                      folder_ + "/data"},
                     pipeFds[1]);
        ::close(pipeFds[1]);
        // The parent's write end is closed by now, so if the backend exits without printing, read
        // meets end of file instead of blocking forever.
        std::string line;
        char c = 0;
        while (::read(pipeFds[0], &c, 1) == 1 && c != '\n') line += c;
        ::close(pipeFds[0]);
        auto at = line.find("http://");
        // Takes the text up to the next space, or the rest of the line when there is none.
        if (at != std::string::npos) url_ = line.substr(at, line.find(' ', at) - at);
    }
    std::string folder_, url_;
    pid_t pid_ = 0;
};

// Runs the main-thread queue until `done`, sampling resident memory; returns the peak.
template <class Done>
size_t Pump(Done done) {
    // Draining here is what delivers work queued for the main thread. There is no time limit, so
    // `done` must become true at some point, for failed downloads too.
    size_t peak = ResidentBytes();
    while (!done()) {
        Engine::MainThreadQueue::Drain();
        peak = std::max(peak, ResidentBytes());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return peak;
}

// Wall time of a whole curl process, its start-up included; -1 when it could not be started or
// exited with an error.
double CurlSeconds(const std::string& url, const std::string& out) {
    auto start = std::chrono::steady_clock::now();
    pid_t pid = Spawn({"curl", "-s", "-o", out, url});
    int status = 0;
    if (pid > 0) ::waitpid(pid, &status, 0);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1.0;
}

void Setup() {
    static bool done = false;
    if (done) return;
    done = true;
    Engine::Console::SetEcho(false);
    // The benchmark's thread becomes the main thread, which it has to be because Pump drains the
    // queue on it.
    Engine::MainThreadQueue::BindMainThread();
    Talvane::Utility::ThreadUtility::SetMainThreadId();
}

// `count` downloads of the 64 MB file at once through the framework downloader; curl's time
// for one is measured once and set beside it.
void BM_Download64MB(benchmark::State& state) {
    Setup();
    Server& server = Server::Get();
    if (!server.ok()) return state.SkipWithError("billow-backend did not start");
    const int count = static_cast<int>(state.range(0));
    const std::string out = server.folder() + "/out";
    fs::create_directories(out);
    // curl's mean of three runs, once for the program.
    static double curl = [&] {
        double total = 0;
        for (int i = 0; i < 3; ++i) {
            double s = CurlSeconds(server.Url("big.bin"), out + "/curl.bin");
            if (s <= 0) return -1.0;
            total += s;
        }
        return total / 3;
    }();
    // The static keeps a failure as well, so later runs are skipped without trying curl again.
    if (curl <= 0) return state.SkipWithError("the curl command failed");
    double peakAbove = 0, seconds = 0;
    for (auto _ : state) {
        // Sampled anew in each iteration, before the requests exist, so memory kept from earlier
        // iterations is not counted as growth.
        const size_t idle = ResidentBytes();
        auto start = std::chrono::steady_clock::now();
        std::vector<std::shared_ptr<Talvane::Web::FileDownloadRequest>> downloads;
        for (int i = 0; i < count; ++i) {
            auto d = std::make_shared<Talvane::Web::FileDownloadRequest>(
                server.Url("big.bin"), out + "/ours" + std::to_string(i) + ".bin", 60000);
            // Iterations reuse the same file names; without this the second one would fail with
            // FileAlreadyExist.
            d->OverwriteIfExists = true;
            d->StartDownload();
            downloads.push_back(d);
        }
        size_t peak = Pump([&] {
            for (auto& d : downloads)
                if (!d->IsFinished()) return false;
            return true;
        });
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Reports the span measured here, as UseManualTime requires; the checks after it are not
        // counted.
        state.SetIterationTime(s);
        seconds += s;
        // The min keeps the unsigned subtraction from wrapping: a peak below idle gives 0.
        peakAbove = std::max(peakAbove, double(peak - std::min(peak, idle)) / (1 << 20));
        // Pump waits for finished, which includes failed, so success is checked separately.
        for (auto& d : downloads)
            if (!d->Completed()) return state.SkipWithError(d->Error().c_str());
    }
    // Total data over total time: three downloads in each of three iterations, taking 1.5 seconds
    // together, give 64 * 9 / 1.5 = 384 MB/s.
    const double ours = double(kFileBytes) * count * state.iterations() / seconds / (1 << 20);
    const double theirs = double(kFileBytes) / curl / (1 << 20);
    state.SetBytesProcessed(int64_t(kFileBytes) * count * state.iterations());
    state.counters["MB_per_s"] = ours;
    state.counters["curl_MB_per_s"] = theirs;
    // Above 1 means more throughput than curl. With three downloads at once, their combined rate
    // is set against a single curl run.
    state.counters["vs_curl"] = ours / theirs;
    state.counters["peak_rss_above_idle_MB"] = peakAbove;
}
BENCHMARK(BM_Download64MB)->Arg(1)->Arg(3)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The checks a caller makes before using a cached temporary file, on a warm cache.
void BM_CachedTemporaryLookup(benchmark::State& state) {
    Setup();
    const std::string dir = MakeTempDir();
    Engine::Paths::SetPersistentDataPath(dir);
    const std::string url = "https://cdn.example.com/ads/promo.mp4";
    const std::string base = Talvane::Assets::AssetsUtility::GetTemporaryBaseName(url);
    fs::create_directories(dir + "/Temp");
    std::ofstream(dir + "/" + base + ".mp4") << "video";
    Talvane::Assets::AssetMetadata meta;
    // Newer than the version 1 asked for below, so the lookup is expected to report the file as up
    // to date.
    meta.fileVersion = 2;
    meta.fileExtension = ".mp4";
    meta.url = url;
    Talvane::Assets::Cache::SaveFileMeta(meta, base + ".meta");
    // The files were written before the loop, so only the lookup is timed.
    for (auto _ : state) {
        bool upToDate = false;
        auto path = Talvane::Assets::Cache::GetCachedFilePathForUrl(url, 1, upToDate);
        benchmark::DoNotOptimize(path);
        if (!upToDate) state.SkipWithError("not found");
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}
BENCHMARK(BM_CachedTemporaryLookup)->Unit(benchmark::kMicrosecond);

}  // namespace
