#include "engine/core/EventLog.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>

#include "engine/core/Time.h"

namespace Engine {
namespace {
std::mutex gMutex;
std::FILE* gFile = nullptr;
std::atomic<bool> gOpen{false};
}  // namespace

bool EventLog::Open(const std::string& path) {
    std::lock_guard lock(gMutex);
    if (gFile) std::fclose(gFile);
    gFile = std::fopen(path.c_str(), "w");
    gOpen = gFile != nullptr;
    if (!gFile) std::fprintf(stderr, "[error] Cannot open event log '%s'\n", path.c_str());
    return gFile != nullptr;
}

void EventLog::Close() {
    std::lock_guard lock(gMutex);
    if (gFile) std::fclose(gFile);
    gFile = nullptr;
    gOpen = false;
}

bool EventLog::IsOpen() {
    return gOpen.load(std::memory_order_relaxed);
}

void EventLog::Write(std::string_view type, const nlohmann::json& fields) {
    if (!IsOpen()) return;
    nlohmann::json record = nlohmann::json::object();
    record["type"] = std::string(type);
    record["frame"] = Time::frameCount();
    record["t"] = Time::time();
    if (fields.is_object())
        for (auto it = fields.begin(); it != fields.end(); ++it) record[it.key()] = it.value();
    std::string line = record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    line.push_back('\n');
    std::lock_guard lock(gMutex);
    if (gFile) std::fwrite(line.data(), 1, line.size(), gFile);
}

void EventLog::Write(std::string_view type) {
    Write(type, nlohmann::json::object());
}

void EventLog::Flush() {
    std::lock_guard lock(gMutex);
    if (gFile) std::fflush(gFile);
}

}  // namespace Engine
