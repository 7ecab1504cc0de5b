#pragma once
// The analytics collector's client. Every event is first appended to a queue file in the data
// folder (one JSON object per line, synced before Record returns), so nothing is lost offline
// or when the process is killed; the queue is then posted in batches to the collector
// (ServiceEndpoints Analytics) and an event leaves the file only once the collector took it.
//
//     {"events": [{"id": "<32 hex digits>", "name": "session_start", "time": 1700000000,
//                  "params": {...}}, ...]}
//
// Each event carries a random id, so a batch re-sent after its answer was lost is recognised
// by the collector and stored once. After a failure the next attempt waits 1, 2, 4 ... seconds
// of real time, capped (5 minutes by default). A queue file damaged by a crash keeps every line
// it can read; the others are logged and dropped.
//
// Main thread only. The running game's uploader is installed by the application (Install) and
// found through Current(); it takes part in the frame as an engine system.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/EngineSystem.h"
#include "engine/core/Event.h"

namespace Engine {
class WebRequest;
}

namespace Platform {

class AnalyticsUploader final : public Engine::EngineSystem {
public:
    struct Settings {
        std::string queueFile;     // default: <persistent data>/analytics/queue.jsonl
        std::string collectorUrl;  // default: ServiceEndpoints Analytics, read at each send
        size_t maxBatch = 50;
        double firstRetrySeconds = 1.0;
        double maxRetrySeconds = 300.0;
        double requestTimeoutSeconds = 5.0;
    };

    // What a queue file holds: its readable events, in order, and what was wrong with the rest.
    struct QueueContents {
        std::deque<nlohmann::json> events;
        std::vector<std::string> problems;  // one per dropped line
        bool needsRewrite = false;          // dropped lines, or a torn last line
    };
    static QueueContents ParseQueue(std::string_view text);

    // The pause before the next attempt after `failures` failures in a row.
    static double RetryPause(int failures, double firstSeconds, double maxSeconds);

    explicit AnalyticsUploader(Settings settings);
    ~AnalyticsUploader() override;
    AnalyticsUploader(const AnalyticsUploader&) = delete;
    AnalyticsUploader& operator=(const AnalyticsUploader&) = delete;

    // Makes this the game's uploader (registered with the engine loop); Uninstall delivers
    // what it can in `flushSeconds` and takes it out again.
    static AnalyticsUploader& Install(Settings settings);
    static AnalyticsUploader& Install();
    static void Uninstall(double flushSeconds = 2.0);
    static AnalyticsUploader* Current();

    // Appends an event to the queue. False (with a logged error) when the queue file cannot
    // be written; the event is then kept in memory and still sent this run.
    bool Record(std::string_view name, nlohmann::json params = nlohmann::json::object());

    size_t pending() const { return queue_.size(); }
    bool sending() const { return request_ != nullptr; }
    int failures() const { return failures_; }
    const std::string& queueFile() const { return settings_.queueFile; }

    Engine::FramePart framePart() const override { return Engine::FramePart::Services; }
    // Sends what is due now: called every frame.
    void OnUpdate() override;
    // An engine reset ends requests in flight without a word; start over from the queue.
    void OnReset() override;

    // Waits, up to `seconds` of real time, for the batch in flight, or sends one more when the
    // collector has not failed; the rest stays queued for the next run.
    void Flush(double seconds);

private:
    void Load();
    bool Rewrite();
    // The queue file refused a write, or took one again: the player hears of each once.
    void StoreFailed(const std::string& why);
    void StoreWorks();
    void SendBatch(double timeout);
    void OnAnswer(Engine::WebRequest& request, size_t count);

    Settings settings_;
    std::deque<nlohmann::json> queue_;
    std::shared_ptr<Engine::WebRequest> request_;
    Engine::Connection answer_;
    size_t batchLimit_;
    int failures_ = 0;
    double nextAttemptAt_ = 0.0;  // Time::realtimeSinceStartup
    bool stopped_ = false;        // the collector's address is unusable: keep, do not send
    bool storeFailing_ = false;   // the file misses events the queue holds
    bool toldFailing_ = false;    // the player was told, and no write has been taken since
    bool toldOnce_ = false;       // the player was told at least once
};

}  // namespace Platform
