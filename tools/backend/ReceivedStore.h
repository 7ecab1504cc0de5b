#pragma once
// What the server received, kept in SQLite ("received.db" in the data folder, WAL mode): one
// table of records in arrival order, each with its kind, the route it came in on, its JSON
// body and, where repeats must be recognised, an identity that is stored once. Every call is
// one transaction, so a batch is stored whole or not at all. Thread-safe; a change wakes
// WaitForCount.

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Backend {

class ReceivedStore {
public:
    // The kinds of record, by their names in the read-back API.
    static constexpr std::string_view kImpressions = "impressions";
    static constexpr std::string_view kAnalytics = "analytics";
    static constexpr std::string_view kClicks = "clicks";
    static constexpr std::string_view kCrashReports = "crash-reports";
    static bool IsKind(std::string_view kind);

    struct Item {
        std::string body;      // JSON text
        std::string identity;  // empty: never taken for a repeat
    };
    struct Outcome {
        bool ok = false;
        size_t stored = 0;
        size_t repeats = 0;  // items whose identity was already stored
        std::string error;   // when not ok: nothing of the call was stored
    };
    struct Record {
        int64_t seq = 0;  // arrival order, from 1; restarts after Reset
        std::string kind;
        std::string route;
        std::string body;
        int64_t receivedAtMs = 0;  // milliseconds since 1970 UTC
    };

    // Creates the data folder and the database as needed; nullptr with `error` when the folder
    // or the file cannot be written.
    static std::unique_ptr<ReceivedStore> Open(const std::filesystem::path& dataDir,
                                               std::string* error);
    ~ReceivedStore();
    ReceivedStore(const ReceivedStore&) = delete;
    ReceivedStore& operator=(const ReceivedStore&) = delete;

    Outcome Add(std::string_view kind, std::string_view route, const std::vector<Item>& items);
    // Records of one kind (every kind when empty) with a sequence number above `afterSeq`.
    std::vector<Record> Read(std::string_view kind = {}, int64_t afterSeq = 0) const;
    size_t Count(std::string_view kind = {}) const;
    // Forgets everything and restarts the numbering.
    bool Reset(std::string* error);
    // Waits until at least `count` records of the kind are stored, or `limit` has passed.
    bool WaitForCount(std::string_view kind, size_t count, std::chrono::milliseconds limit) const;

    const std::filesystem::path& file() const { return file_; }

private:
    ReceivedStore() = default;
    size_t CountLocked(std::string_view kind) const;
    std::string LastError() const;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    std::filesystem::path file_;
};

}  // namespace Backend
