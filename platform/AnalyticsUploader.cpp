#include "platform/AnalyticsUploader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "engine/core/Console.h"
#include "engine/core/EngineLoop.h"
#include "engine/core/EventLog.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/Time.h"
#include "engine/data/AssetDatabase.h"
#include "engine/io/Paths.h"
#include "engine/io/WebRequest.h"
#include "platform/ServiceEndpoints.h"

namespace Platform {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {
// Lines are written by this class; a deeper one is damage, and refusing it keeps every walk
// over an event shallow.
constexpr int kMaxDepth = 32;

std::unique_ptr<AnalyticsUploader>& Installed() {
    static std::unique_ptr<AnalyticsUploader> uploader;
    return uploader;
}

std::string NewEventId() {
    std::random_device rd;
    char out[33];
    for (int i = 0; i < 4; ++i) std::snprintf(out + 8 * i, 9, "%08x", static_cast<unsigned>(rd()));
    return out;
}

int64_t UnixSeconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// Appends `line` and syncs it to disk before answering.
bool AppendDurably(const std::string& path, const std::string& line, std::string* why) {
    std::error_code ec;
    fs::path folder = fs::path(path).parent_path();
    if (!folder.empty()) fs::create_directories(folder, ec);
    bool created = !fs::exists(path, ec);
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        *why = std::strerror(errno);
        return false;
    }
    const off_t before = ::lseek(fd, 0, SEEK_END);
    size_t done = 0;
    while (done < line.size()) {
        ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            *why = n == 0 ? "nothing written" : std::strerror(errno);
            // A disk that fills up mid-line would leave half an event, and the next one
            // appended after it would be unreadable with it.
            if (done > 0 && before >= 0 && ::ftruncate(fd, before) != 0)
                *why += " (a part of the line stays)";
            ::close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    bool ok = ::fdatasync(fd) == 0;
    if (!ok) *why = std::strerror(errno);
    ok = ::close(fd) == 0 && ok;
    if (ok && created && !folder.empty()) {
        // The new file's name must survive a crash too.
        int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    return ok;
}

// One queue line as an event, or nullopt with the reason.
std::optional<json> ParseEvent(std::string_view line, std::string* why) {
    bool tooDeep = false;
    json::parser_callback_t guard = [&tooDeep](int depth, json::parse_event_t, json&) {
        if (depth > kMaxDepth) tooDeep = true;
        return !tooDeep;
    };
    json e = json::parse(line.begin(), line.end(), guard, false);
    if (tooDeep) return *why = "nested too deep", std::nullopt;
    if (e.is_discarded()) return *why = "not JSON", std::nullopt;
    if (!e.is_object()) return *why = "not an object", std::nullopt;
    auto text = [&e](const char* key) {
        auto it = e.find(key);
        return it != e.end() && it->is_string() && !it->get_ref<const std::string&>().empty();
    };
    if (!text("id") || !text("name")) return *why = "no id or name", std::nullopt;
    if (auto p = e.find("params"); p != e.end() && !p->is_object())
        return *why = "params is not an object", std::nullopt;
    return e;
}
}  // namespace

// [SECTION] queue file

AnalyticsUploader::QueueContents AnalyticsUploader::ParseQueue(std::string_view text) {
    QueueContents out;
    size_t lineNumber = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        bool torn = end == std::string_view::npos;
        if (torn) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (line.empty()) continue;
        std::string why;
        auto event = ParseEvent(line, &why);
        // A last line without its line break was cut off, or is whole by luck: either way the
        // file is written again so that the next append starts on a line of its own.
        if (torn) out.needsRewrite = true;
        if (!event) {
            out.problems.push_back("line " + std::to_string(lineNumber) + ": " +
                                   (torn ? "unfinished, " : "") + why);
            out.needsRewrite = true;
            continue;
        }
        out.events.push_back(std::move(*event));
    }
    return out;
}

double AnalyticsUploader::RetryPause(int failures, double firstSeconds, double maxSeconds) {
    if (failures <= 0) return 0.0;
    // 2^(failures-1) overflows nothing: the exponent is bounded long before the cap matters.
    double pause = firstSeconds * std::ldexp(1.0, std::min(failures - 1, 60));
    return std::min(pause, maxSeconds);
}

AnalyticsUploader::AnalyticsUploader(Settings settings)
    : settings_(std::move(settings)), batchLimit_(std::max<size_t>(1, settings_.maxBatch)) {
    if (settings_.queueFile.empty())
        settings_.queueFile = Engine::Paths::persistentDataPath() + "/analytics/queue.jsonl";
    settings_.maxBatch = batchLimit_;
    Load();
}

AnalyticsUploader::~AnalyticsUploader() {
    answer_.Disconnect();
    if (request_) request_->Abort();
}

void AnalyticsUploader::Load() {
    std::ifstream in(settings_.queueFile, std::ios::binary);
    if (!in) return;
    std::ostringstream s;
    s << in.rdbuf();
    QueueContents contents = ParseQueue(s.str());
    for (const std::string& problem : contents.problems)
        Engine::Console::LogWarning("Analytics queue " + settings_.queueFile + ", " + problem +
                                    ": dropped");
    queue_ = std::move(contents.events);
    if (contents.needsRewrite) Rewrite();
}

bool AnalyticsUploader::Rewrite() {
    std::error_code ec;
    if (queue_.empty()) {
        fs::remove(settings_.queueFile, ec);
        // Nothing is missing from the file now, but a removal says nothing about whether the
        // next write will be taken: the player is told of that by a write.
        if (!ec) storeFailing_ = false;
        return !ec;
    }
    std::string text;
    for (const json& e : queue_) text += e.dump() + "\n";
    try {
        Engine::AssetDatabase::WriteTextAtomically(settings_.queueFile, text);
        StoreWorks();
        return true;
    } catch (const std::exception& e) {
        StoreFailed(e.what());
        return false;
    }
}

void AnalyticsUploader::StoreFailed(const std::string& why) {
    // An error the first time; a disk at its last blocks takes a write now and then, and each
    // refusal after such a one is a warning, not another error.
    const std::string message = "Analytics events cannot be saved in " + settings_.queueFile +
                                " (" + why +
                                "): they are kept in memory and sent from there, and saved "
                                "once the file can be written again";
    if (!toldFailing_ && !toldOnce_)
        Engine::Console::LogError(message);
    else if (!toldFailing_)
        Engine::Console::LogWarning(message);
    storeFailing_ = toldFailing_ = toldOnce_ = true;
}

void AnalyticsUploader::StoreWorks() {
    if (toldFailing_)
        Engine::Console::Log("Analytics events are saved again in " + settings_.queueFile);
    storeFailing_ = toldFailing_ = false;
}

// [SECTION] recording and sending

bool AnalyticsUploader::Record(std::string_view name, json params) {
    json event = {{"id", NewEventId()},
                  {"name", name},
                  {"time", UnixSeconds()},
                  {"params", params.is_object() ? std::move(params) : json::object()}};
    std::string why;
    const std::string line = event.dump() + "\n";
    queue_.push_back(std::move(event));
    // After a refusal the file misses events: the whole queue is written again instead.
    bool stored = false;
    if (storeFailing_) {
        stored = Rewrite();
    } else {
        stored = AppendDurably(settings_.queueFile, line, &why);
        if (stored)
            StoreWorks();
        else
            StoreFailed(why);
    }
    Engine::EventLog::Write("analytics_event", {{"name", name}, {"stored", stored}});
    return stored;
}

void AnalyticsUploader::OnUpdate() {
    if (request_ || stopped_ || queue_.empty()) return;
    if (Engine::Time::realtimeSinceStartup() < nextAttemptAt_) return;
    SendBatch(settings_.requestTimeoutSeconds);
}

void AnalyticsUploader::OnReset() {
    answer_.Disconnect();
    request_.reset();
    nextAttemptAt_ = 0.0;
}

void AnalyticsUploader::SendBatch(double timeout) {
    size_t count = std::min(queue_.size(), batchLimit_);
    json events = json::array();
    for (size_t i = 0; i < count; ++i) events.push_back(queue_[i]);
    std::string url = settings_.collectorUrl.empty()
                          ? ServiceEndpoints::Get(ServiceEndpoint::Analytics)
                          : settings_.collectorUrl;
    request_ = Engine::WebRequest::Post(url, json{{"events", std::move(events)}}.dump());
    request_->SetTimeout(timeout).SetMaxResponseBytes(64 * 1024);
    answer_ = request_->Completed.Add(
        [this, count](Engine::WebRequest& request) { OnAnswer(request, count); });
    request_->Send();
}

void AnalyticsUploader::OnAnswer(Engine::WebRequest& request, size_t count) {
    auto keep = std::move(request_);  // the request outlives this call
    answer_.Disconnect();
    using Engine::WebRequestResult;
    WebRequestResult result = request.result();
    long code = request.responseCode();
    if (result == WebRequestResult::Cancelled) return;  // quitting: the queue keeps them
    count = std::min(count, queue_.size());
    if (result == WebRequestResult::Success && code >= 200 && code < 300) {
        queue_.erase(queue_.begin(), queue_.begin() + static_cast<ptrdiff_t>(count));
        failures_ = 0;
        batchLimit_ = settings_.maxBatch;
        nextAttemptAt_ = 0.0;
        Rewrite();
        Engine::EventLog::Write("analytics_delivered",
                                {{"events", count}, {"pending", queue_.size()}});
        return;
    }
    if (result == WebRequestResult::InvalidRequest) {
        // A configuration fault no retry mends; the events wait in the file for a good one.
        stopped_ = true;
        Engine::Console::LogError("Analytics events are not sent: " + request.error());
        return;
    }
    if (result == WebRequestResult::ProtocolError && code == 413 && count > 1) {
        batchLimit_ = std::max<size_t>(1, count / 2);
        return;  // again at once, in smaller batches
    }
    bool permanent = result == WebRequestResult::ProtocolError && code >= 400 && code < 500 &&
                     code != 408 && code != 429;
    if (permanent) {
        // The collector will never take these; holding them would block every later event.
        queue_.erase(queue_.begin(), queue_.begin() + static_cast<ptrdiff_t>(count));
        Rewrite();
        Engine::Console::LogError("Analytics collector refused " + std::to_string(count) +
                                  " events (HTTP " + std::to_string(code) +
                                  "): " + request.text().substr(0, 200));
        Engine::EventLog::Write("analytics_refused", {{"events", count}, {"status", code}});
        return;
    }
    ++failures_;
    double pause = RetryPause(failures_, settings_.firstRetrySeconds, settings_.maxRetrySeconds);
    nextAttemptAt_ = Engine::Time::realtimeSinceStartup() + pause;
    Engine::EventLog::Write(
        "analytics_failed",
        {{"result", Engine::ToString(result)}, {"status", code}, {"retry_in", pause}});
}

void AnalyticsUploader::Flush(double seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    auto left = [&] {
        return std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
    };
    auto wait = [&] {
        while (request_ && left() > 0) {
            Engine::MainThreadQueue::Drain();
            if (request_) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    wait();
    if (!request_ && failures_ == 0 && !stopped_ && !queue_.empty() && left() > 0.05) {
        SendBatch(left());
        wait();
    }
    if (request_) {
        answer_.Disconnect();
        request_->Abort();
        request_.reset();
    }
}

// [SECTION] the game's uploader

AnalyticsUploader& AnalyticsUploader::Install(Settings settings) {
    Uninstall(0.0);
    Installed() = std::make_unique<AnalyticsUploader>(std::move(settings));
    Engine::EngineLoop::AddSystem(Installed().get());
    return *Installed();
}

AnalyticsUploader& AnalyticsUploader::Install() {
    return Install(Settings{});
}

void AnalyticsUploader::Uninstall(double flushSeconds) {
    auto& uploader = Installed();
    if (!uploader) return;
    if (flushSeconds > 0) uploader->Flush(flushSeconds);
    Engine::EngineLoop::RemoveSystem(uploader.get());
    uploader.reset();
}

AnalyticsUploader* AnalyticsUploader::Current() {
    return Installed().get();
}

}  // namespace Platform
