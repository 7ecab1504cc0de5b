// Load on billow-backend, reported, never judged: requests per second and latency percentiles
// of small JSON GETs and of 1 KB impression POSTs at 1, 8 and 64 concurrent keep-alive
// clients, whether every posted record was stored exactly once, and a 64 MB creative
// downloaded by the engine's web request against the `curl` command on the same file.
//
//     build/release/bin/backend_bench [--seconds 3] [--clients 1,8,64] [--download-mb 64]
//                                     [--repeats 3] [--no-download]
//
// The server runs in this process on a loopback port, on a temporary folder.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "engine/core/MainThreadQueue.h"
#include "engine/io/WebRequest.h"
#include "tools/backend/BackendServer.h"

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

struct Args {
    // Length of one load run, not of the whole benchmark: with the defaults, two kinds of request
    // at three client counts make six runs, about 18 s of load before the downloads.
    double seconds = 3.0;
    std::vector<int> clients = {1, 8, 64};
    int downloadMb = 64;
    int repeats = 3;
    bool download = true;
};

Args Parse(int argc, char** argv) {
    Args a;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Consumes the value after a flag by advancing the loop's own index, so the loop never
        // sees that value as a flag. A flag at the end of the line has no value and ends the
        // program with status 2.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--seconds") {
            a.seconds = std::stod(next());
        } else if (arg == "--clients") {
            a.clients.clear();
            std::stringstream s(next());
            for (std::string n; std::getline(s, n, ',');) a.clients.push_back(std::stoi(n));
        } else if (arg == "--download-mb") {
            a.downloadMb = std::stoi(next());
        } else if (arg == "--repeats") {
            // At least one repeat, because Median indexes into its list and needs an element
            // there.
            a.repeats = std::max(1, std::stoi(next()));
        } else if (arg == "--no-download") {
            a.download = false;
        } else {
            std::fprintf(stderr,
                         "usage: backend_bench [--seconds S] [--clients 1,8,64] "
                         "[--download-mb N] [--repeats N] [--no-download]\n");
            std::exit(2);
        }
    }
    return a;
}

// Expects the values in ascending order, as Run leaves them. Picks an actual sample by rounding to
// the nearest index, with no interpolation: for 10 samples, p = 0.50 gives 4.5 + 0.5 = index 5,
// and p = 0.99 gives 8.91 + 0.5, cut to index 9. No samples give 0.
double Percentile(std::vector<double>& sorted, double p) {
    if (sorted.empty()) return 0.0;
    size_t i = static_cast<size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(i, sorted.size() - 1)];
}

// An impression record of about 1 KB, unique per client and number.
std::string Impression(int client, int n, int sendCount) {
    // Only request_timestamp depends on sendCount. Record 9 has event time 1700000009 on both
    // sends, while its request time goes from 1700000009 to 1700000010, so a re-send is the same
    // record but not the same bytes.
    json r = {{"ad_mediation", "MoPub"},
              {"app_id", "com.billow.runner"},
              {"appsflyer_id", "1700000000000-" + std::to_string(client)},
              {"server_version", "v1"},
              {"event_timestamp", std::to_string(1700000000 + n)},
              {"request_timestamp", std::to_string(1700000000 + n + sendCount)},
              {"adunit_id", "bench-unit"},
              {"client", client},
              {"n", n},
              {"revenue", 0.0012 * (n % 7)},
              {"padding", std::string(760, 'p')}};
    return r.dump();
}

struct LoadResult {
    size_t ok = 0, errors = 0, unique = 0;
    double seconds = 0;
    std::vector<double> latenciesMs;
};

// Each client: one keep-alive connection, requests back to back until the deadline. POST runs
// send every 10th record a second time (a re-send with a later request time), which the
// server must answer "ok" and not store again.
LoadResult Run(const std::string& url, bool post, int clients, double seconds) {
    // One slot per client, sized before any thread starts and not resized afterwards. Each thread
    // writes only its own slot, so the counters need no lock, and the totals are read after the
    // joins.
    std::vector<LoadResult> per(static_cast<size_t>(clients));
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    // A plain variable shared by the threads: it is written before go is set and read only after a
    // thread has seen go as true, and that order makes the unlocked reads valid.
    Clock::time_point end;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            httplib::Client client(url);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            LoadResult& r = per[static_cast<size_t>(c)];
            // Room for the samples is taken before the start signal, so that growing the vector
            // does not disturb the timed requests until a client passes 200,000 of them.
            r.latenciesMs.reserve(200000);
            ++ready;
            while (!go) std::this_thread::yield();
            int n = 0;
            for (;;) {
                auto start = Clock::now();
                // The deadline is checked only between requests. One that started just before it
                // still runs to its end and is counted.
                if (start >= end) break;
                bool resend = post && n > 0 && n % 10 == 0;
                bool good;
                if (post) {
                    // A re-send takes the place of a new record: at n = 10 the client sends record
                    // 9 again, and number 10 is never used. Eleven requests, n = 0 to 10,
                    // therefore carry ten distinct records.
                    int id = resend ? n - 1 : n;
                    auto res = client.Post("/send-data/v1", Impression(c, id, resend ? 1 : 0),
                                           "application/json");
                    good = res && res->status == 200 && res->body == R"({"status":"ok"})";
                    if (good && !resend) ++r.unique;
                } else {
                    auto res = client.Get("/remote-config");
                    good = res && res->status == 200;
                }
                // Failed requests add a latency sample too, so the percentiles cover every
                // attempt, while the printed requests per second count only the good ones.
                r.latenciesMs.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                (good ? r.ok : r.errors)++;
                ++n;
            }
        });
    }
    while (ready < clients) std::this_thread::yield();
    auto begin = Clock::now();
    end =
        begin + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    go = true;
    for (auto& t : threads) t.join();
    LoadResult total;
    // Measured after the joins, so it includes the requests that ran past the deadline; dividing
    // by the nominal length would overstate the rate.
    total.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    for (auto& r : per) {
        total.ok += r.ok;
        total.errors += r.errors;
        total.unique += r.unique;
        total.latenciesMs.insert(total.latenciesMs.end(), r.latenciesMs.begin(),
                                 r.latenciesMs.end());
    }
    std::sort(total.latenciesMs.begin(), total.latenciesMs.end());
    return total;
}

// Takes its own copy to sort, leaving the caller's order alone. An even count gives the upper of
// the two middle values: index 2 of 4. The list must not be empty.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The engine's download: the same request the game's asset and creative downloads make.
double DownloadWithWebRequest(const std::string& url, const std::string& path, uint64_t* bytes) {
    auto start = Clock::now();
    auto request = Engine::WebRequest::Download(url, path)->Send();
    // No engine loop runs here, so this thread has to drain the main-thread queue itself while it
    // waits. The 200 microsecond sleep keeps it from spinning and can add about that much to the
    // measured time.
    while (!request->IsDone()) {
        Engine::MainThreadQueue::Drain();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    *bytes = request->result() == Engine::WebRequestResult::Success ? fs::file_size(path) : 0;
    return seconds;
}

// The time covers starting the curl process as well as the transfer, since the clock starts before
// the fork and stops once the child has been reaped.
double DownloadWithCurl(const std::string& url, const std::string& path, uint64_t* bytes) {
    auto start = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        // With -f an HTTP error gives a non-zero exit status, which is reported below as 0 bytes
        // instead of the size of a saved error page.
        execlp("curl", "curl", "-s", "-f", "-o", path.c_str(), url.c_str(),
               static_cast<char*>(nullptr));
        // Reached only when curl could not be started. _exit skips the exit handlers and stdio
        // buffers the child copied from this process, which would otherwise run or be flushed a
        // second time.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::error_code ec;
    *bytes = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? fs::file_size(path, ec) : 0;
    return seconds;
}
}  // namespace

int main(int argc, char** argv) {
    Args args = Parse(argc, argv);
    // Done before any download, because DownloadWithWebRequest drains the main-thread queue from
    // this thread.
    Engine::MainThreadQueue::BindMainThread();
    fs::path folder =
        fs::temp_directory_path() / ("billow-backend-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder / "content" / "creatives");
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before the server starts.
    std::ofstream(folder / "content" / "remote-config.json")
        << R"({"ads_mediation": "MP", "BannerRefreshTime": "30", "XpigInterstitialInterval": "3"})";

    Backend::BackendConfig config;
    config.contentDir = folder / "content";
    config.dataDir = folder / "data";
    // Well above 64, the largest default client count.
    config.threads = 160;
    std::string error;
    auto server = Backend::BackendServer::Start(config, &error);
    if (!server) {
        std::fprintf(stderr, "backend_bench: %s\n", error.c_str());
        return 1;
    }
    std::printf("billow-backend at %s, %u hardware threads, %.1f s per run\n\n",
                server->url().c_str(), std::thread::hardware_concurrency(), args.seconds);
    std::printf("%-28s %7s %10s %10s %9s %9s %7s\n", "workload", "clients", "requests", "req/s",
                "p50 ms", "p99 ms", "errors");
    for (bool post : {false, true}) {
        for (int clients : args.clients) {
            // Each run numbers its clients and records from 0 again, and the stored count is
            // compared with this run's records alone, so nothing may carry over from the run
            // before.
            server->received().Reset(nullptr);
            LoadResult r = Run(server->url(), post, clients, args.seconds);
            std::printf("%-28s %7d %10zu %10.0f %9.3f %9.3f %7zu\n",
                        post ? "POST 1 KB impression" : "GET /remote-config", clients,
                        r.ok + r.errors, static_cast<double>(r.ok) / r.seconds,
                        Percentile(r.latenciesMs, 0.50), Percentile(r.latenciesMs, 0.99), r.errors);
            if (post) {
                size_t stored = server->received().Count(Backend::ReceivedStore::kImpressions);
                // Stored = answered-ok first sends: fewer is a loss, more a double.
                std::printf("%-28s %7s stored %zu of %zu distinct records answered ok: %s\n", "",
                            "", stored, r.unique,
                            stored == r.unique ? "none lost, none twice" : "MISMATCH");
            }
        }
    }

    if (args.download) {
        std::string big = (folder / "content" / "creatives" / "big.mp4").string();
        {
            // The inner scope closes the stream, so all its data is written out before file_size
            // reads the expected length.
            std::ofstream out(big, std::ios::binary);
            // The fixed seed gives the same bytes on every run, and random words leave nothing for
            // compression to gain.
            std::mt19937_64 rng(42);
            std::vector<uint64_t> block(1 << 17);  // 1 MiB
            for (int mb = 0; mb < args.downloadMb; ++mb) {
                for (auto& w : block) w = rng();
                out.write(reinterpret_cast<const char*>(block.data()),
                          static_cast<std::streamsize>(block.size() * sizeof(uint64_t)));
            }
        }
        std::string url = server->url() + "/creatives/big.mp4";
        uint64_t expected = fs::file_size(big);
        std::vector<double> ours, theirs;
        // Times one download and says so when it did not bring the whole file.
        auto timed = [&](const char* who, auto download, int i) {
            std::string out = (folder / (std::string(who) + std::to_string(i))).string();
            uint64_t got = 0;
            // A short download is reported but its time is still returned and enters the median,
            // so such a line in the output puts the summary in doubt.
            double seconds = download(url, out, &got);
            if (got != expected)
                std::printf("%s download %d: %llu bytes of %llu\n", who, i,
                            static_cast<unsigned long long>(got),
                            static_cast<unsigned long long>(expected));
            fs::remove(out);
            return seconds;
        };
        // The two downloaders take turns, so a slow spell of the machine is likely to touch both
        // and not just one.
        for (int i = 0; i < args.repeats; ++i) {
            ours.push_back(timed("engine", DownloadWithWebRequest, i));
            theirs.push_back(timed("curl", DownloadWithCurl, i));
        }
        double mb = static_cast<double>(expected) / (1024.0 * 1024.0);
        // The file size cancels out of the throughput ratio, leaving curl's time over the
        // engine's: 0.5 s for the engine and 0.4 s for curl print 0.80, and above 1 the engine is
        // faster.
        double a = Median(ours), b = Median(theirs);
        std::printf(
            "\n%d MiB creative, median of %d: engine WebRequest %.3f s (%.0f MiB/s), "
            "curl %.3f s (%.0f MiB/s), engine/curl throughput %.2f\n",
            args.downloadMb, args.repeats, a, mb / a, b, mb / b, b / a);
    }
    // The server stops before its content and data folders are deleted. The removal takes an error
    // code, so a failed clean-up does not throw.
    server->Stop();
    Engine::WebRequest::Shutdown();
    std::error_code ec;
    fs::remove_all(folder, ec);
    return 0;
}
