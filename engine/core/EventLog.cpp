/*
 * Appends records to one file descriptor shared by all threads, each as a line of JSON built
 * before the lock is taken. gMutex guards the descriptor, the path and the error text, while the
 * atomic gOpen lets Write turn away cheaply when no log is open. The first failure fills gError,
 * and records are dropped from then on until Open clears it.
 */
#include "engine/core/EventLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <nlohmann/json.hpp>

#include "engine/core/Time.h"

namespace Engine {
namespace {
std::mutex gMutex;
int gFd = -1;
std::string gPath;
std::string gError;
std::atomic<bool> gOpen{false};

// Called with gMutex held. The console writes into this log, so a fault of the log itself
// goes straight to stderr.
void Fail(const char* what) {
    // Saved first, because building the message may change errno.
    int err = errno;
    if (!gError.empty()) return;
    gError = std::string(what) + " the event log '" + gPath + "': " + std::strerror(err);
    std::fprintf(stderr, "[error] %s\n", gError.c_str());
}

// Called with gMutex held; false once a write failed.
bool WriteAll(const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(gFd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail("Cannot write");
            return false;
        }
        // The system may take only part of the data: if 10 of 30 bytes went out, the next round
        // writes the remaining 20.
        data += n;
        size -= size_t(n);
    }
    return true;
}

bool CloseLocked() {
    if (gFd < 0) return gError.empty();
    int fd = std::exchange(gFd, -1);
    gOpen = false;
    // Some file systems (NFS, a full quota) report a lost write only at close.
    if (::close(fd) != 0 && errno != EINTR) Fail("Cannot close");
    return gError.empty();
}
}  // namespace

bool EventLog::Open(const std::string& path) {
    std::lock_guard lock(gMutex);
    // Closed before gPath changes, so that a failing close names the old file; its error is then
    // cleared for the new log.
    CloseLocked();
    gPath = path;
    gError.clear();
    gFd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (gFd < 0) Fail("Cannot open");
    gOpen = gFd >= 0;
    return gFd >= 0;
}

bool EventLog::Close() {
    std::lock_guard lock(gMutex);
    return CloseLocked();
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
    // Checked again under the lock, since another thread may have closed the log after IsOpen.
    if (gFd < 0 || !gError.empty()) return;
    WriteAll(line.data(), line.size());
}

void EventLog::Write(std::string_view type) {
    Write(type, nlohmann::json::object());
}

void EventLog::Flush() {}

std::string EventLog::LastError() {
    std::lock_guard lock(gMutex);
    return gError;
}

}  // namespace Engine
