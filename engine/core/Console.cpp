/*
 * Sends each log line to up to three places in turn: stderr if echo and level allow, the event log
 * if open, then the listeners. Every entry point ends in Write, which may run on several threads;
 * the echo settings are atomics and a mutex keeps stderr lines whole.
 */
#include "engine/core/Console.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_set>

#include "engine/core/EventLog.h"
#include "engine/core/Object.h"

namespace Engine {
namespace {
std::atomic<int> gEchoLevel{static_cast<int>(LogLevel::Info)};
std::atomic<bool> gEcho{true};
std::mutex gWriteMutex;
// The event takes its own lock to add, remove and copy the list, and calls outside it.
Event<LogLevel, std::string_view>& Listeners() {
    // Built on first use, so code that logs during static initialisation finds it ready.
    static Event<LogLevel, std::string_view> e;
    return e;
}

const char* LevelName(LogLevel l) {
    switch (l) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    // Reached only by a value outside the enumerators.
    return "info";
}
}  // namespace

void Console::Log(std::string_view m, const Object* c) {
    Write(LogLevel::Info, m, c);
}
void Console::LogWarning(std::string_view m, const Object* c) {
    Write(LogLevel::Warning, m, c);
}
void Console::LogError(std::string_view m, const Object* c) {
    Write(LogLevel::Error, m, c);
}

void Console::Write(LogLevel level, std::string_view message, const Object* context) {
    if (gEcho.load(std::memory_order_relaxed) &&
        static_cast<int>(level) >= gEchoLevel.load(std::memory_order_relaxed)) {
        // Held for the stderr print only; a listener that logs again therefore does not deadlock
        // on it.
        std::lock_guard lock(gWriteMutex);
        if (context)
            std::fprintf(stderr, "[%s] %.*s (%s)\n", LevelName(level), int(message.size()),
                         message.data(), context->GetName().c_str());
        else
            std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), int(message.size()),
                         message.data());
    }
    if (EventLog::IsOpen()) {
        nlohmann::json fields{{"level", LevelName(level)}, {"message", std::string(message)}};
        if (context) fields["context"] = context->GetName();
        EventLog::Write("log", fields);
    }
    // Runs whatever the echo settings are, so with the echo level at Warning an Info line is not
    // printed but still arrives here.
    Listeners().Invoke(level, message);
}

void Console::SetEchoLevel(LogLevel level) {
    gEchoLevel = static_cast<int>(level);
}
void Console::SetEcho(bool on) {
    gEcho = on;
}

Connection Console::AddListener(std::function<void(LogLevel, std::string_view)> listener) {
    return Listeners().Add(std::move(listener));
}

bool Console::FirstTime(std::string_view key) {
    static std::mutex m;
    static std::unordered_set<std::string> seen;
    std::lock_guard lock(m);
    // emplace reports true only when it inserted the key, so test and record are one step under
    // the lock and two threads cannot both get true.
    return seen.emplace(key).second;
}

}  // namespace Engine
