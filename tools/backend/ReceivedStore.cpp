/*
 * Stores received records in an SQLite table and reads them back. Open makes the folder, the
 * connection, the table and the one prepared insert that Add reuses. mutex_ guards that shared
 * connection and statement while records are added, read, counted or deleted. Add and Reset change
 * the table in a transaction and, after releasing the mutex, notify changed_, on which
 * WaitForCount sleeps between counts.
 */
#include "tools/backend/ReceivedStore.h"

#include <unistd.h>

#include <system_error>

namespace Backend {
namespace fs = std::filesystem;

namespace {
// identity may be NULL, and SQLite treats NULLs in a unique index as different, so records without
// an identity never collide. The index covers kind too: the same identity under two kinds is two
// records.
const char* const kSchema = R"(
CREATE TABLE IF NOT EXISTS received (
    seq INTEGER PRIMARY KEY AUTOINCREMENT,
    kind TEXT NOT NULL,
    route TEXT NOT NULL,
    body TEXT NOT NULL,
    identity TEXT,
    received_at_ms INTEGER NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS received_identity ON received(kind, identity);
)";

int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Binds a view as text without copying; SQLITE_TRANSIENT would copy, but the statement is
// stepped before the view goes away.
void BindText(sqlite3_stmt* s, int index, std::string_view text) {
    sqlite3_bind_text(s, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

// The text is fetched before its length, because fetching may convert the value and change the
// byte count. NULL reads as an empty string.
std::string Column(sqlite3_stmt* s, int index) {
    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, index));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(s, index)))
                : std::string();
}
}  // namespace

bool ReceivedStore::IsKind(std::string_view kind) {
    return kind == kImpressions || kind == kAnalytics || kind == kClicks || kind == kCrashReports;
}

std::unique_ptr<ReceivedStore> ReceivedStore::Open(const fs::path& dataDir, std::string* error) {
    auto fail = [error](std::string message) -> std::unique_ptr<ReceivedStore> {
        if (error) *error = std::move(message);
        return nullptr;
    };
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (ec) return fail("cannot create the data folder " + dataDir.string() + ": " + ec.message());
    // SQLite would open a read-only folder's database and only fail at the first write; a
    // server that cannot keep what it receives should say so before it answers anything.
    if (::access(dataDir.c_str(), W_OK) != 0)
        return fail("the data folder " + dataDir.string() + " is not writable");
    // Built before the connection is opened, so that each failure below releases what was opened
    // so far through the destructor.
    std::unique_ptr<ReceivedStore> store(new ReceivedStore());
    store->file_ = dataDir / "received.db";
    int rc = sqlite3_open_v2(store->file_.c_str(), &store->db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                             nullptr);
    if (rc != SQLITE_OK)
        return fail("cannot open " + store->file_.string() + ": " + store->LastError());
    sqlite3_busy_timeout(store->db_, 5000);
    char* message = nullptr;
    std::string setup =
        std::string("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;") + kSchema;
    if (sqlite3_exec(store->db_, setup.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::string why = message ? message : "unknown error";
        sqlite3_free(message);
        return fail("cannot set up " + store->file_.string() + ": " + why);
    }
    // Prepared after the setup, since compiling it needs the table and its unique index to exist.
    if (sqlite3_prepare_v3(store->db_,
                           "INSERT INTO received(kind, route, body, identity, received_at_ms) "
                           "VALUES(?, ?, ?, ?, ?) ON CONFLICT(kind, identity) DO NOTHING",
                           -1, SQLITE_PREPARE_PERSISTENT, &store->insert_, nullptr) != SQLITE_OK)
        return fail("cannot prepare the insert: " + store->LastError());
    return store;
}

ReceivedStore::~ReceivedStore() {
    // The statement goes before its connection. Both calls accept null, which is what an Open that
    // failed halfway leaves.
    sqlite3_finalize(insert_);
    sqlite3_close_v2(db_);
}

std::string ReceivedStore::LastError() const {
    return db_ ? sqlite3_errmsg(db_) : "out of memory";
}

ReceivedStore::Outcome ReceivedStore::Add(std::string_view kind, std::string_view route,
                                          const std::vector<Item>& items) {
    Outcome out;
    std::unique_lock lock(mutex_);
    auto exec = [this](const char* sql) {
        return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    };
    // IMMEDIATE takes the write lock here, so a database held by another connection is reported
    // before any insert, once the 5 second busy timeout has run out.
    if (!exec("BEGIN IMMEDIATE")) {
        out.error = "storage unavailable: " + LastError();
        return out;
    }
    int64_t now = NowMs();
    for (const Item& item : items) {
        sqlite3_reset(insert_);
        // Bindings outlast a reset. Without this, an item with no identity would keep that of the
        // item before it and be counted as a repeat.
        sqlite3_clear_bindings(insert_);
        BindText(insert_, 1, kind);
        BindText(insert_, 2, route);
        BindText(insert_, 3, item.body);
        if (!item.identity.empty()) BindText(insert_, 4, item.identity);
        sqlite3_bind_int64(insert_, 5, now);
        if (sqlite3_step(insert_) != SQLITE_DONE) {
            // Read before the reset and the rollback, which can replace the connection's error
            // text.
            out.error = "storage unavailable: " + LastError();
            sqlite3_reset(insert_);
            exec("ROLLBACK");
            out.stored = out.repeats = 0;
            return out;
        }
        // DO NOTHING still ends in SQLITE_DONE, with 0 rows changed. Identities "a", "b", "a" on
        // an empty table give 2 stored and 1 repeat, because the third insert sees the first
        // within the same transaction.
        if (sqlite3_changes(db_) == 1)
            ++out.stored;
        else
            ++out.repeats;
    }
    sqlite3_reset(insert_);
    if (!exec("COMMIT")) {
        out.error = "storage unavailable: " + LastError();
        // A failed COMMIT can leave the transaction open, and the next BEGIN would then fail.
        exec("ROLLBACK");
        out.stored = out.repeats = 0;
        return out;
    }
    out.ok = true;
    lock.unlock();
    changed_.notify_all();
    return out;
}

std::vector<ReceivedStore::Record> ReceivedStore::Read(std::string_view kind,
                                                       int64_t afterSeq) const {
    std::lock_guard lock(mutex_);
    std::vector<Record> out;
    sqlite3_stmt* s = nullptr;
    const char* sql = kind.empty() ? "SELECT seq, kind, route, body, received_at_ms FROM received "
                                     "WHERE seq > ?1 ORDER BY seq"
                                   : "SELECT seq, kind, route, body, received_at_ms FROM received "
                                     "WHERE seq > ?1 AND kind = ?2 ORDER BY seq";
    if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) return out;
    sqlite3_bind_int64(s, 1, afterSeq);
    if (!kind.empty()) BindText(s, 2, kind);
    while (sqlite3_step(s) == SQLITE_ROW) {
        Record r;
        r.seq = sqlite3_column_int64(s, 0);
        r.kind = Column(s, 1);
        r.route = Column(s, 2);
        r.body = Column(s, 3);
        r.receivedAtMs = sqlite3_column_int64(s, 4);
        out.push_back(std::move(r));
    }
    sqlite3_finalize(s);
    return out;
}

// Needs mutex_ held by the caller. The mutex is not recursive, so WaitForCount, whose condition
// runs under the lock, calls this rather than Count.
size_t ReceivedStore::CountLocked(std::string_view kind) const {
    sqlite3_stmt* s = nullptr;
    const char* sql = kind.empty() ? "SELECT COUNT(*) FROM received"
                                   : "SELECT COUNT(*) FROM received WHERE kind = ?1";
    if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) return 0;
    if (!kind.empty()) BindText(s, 1, kind);
    size_t n = sqlite3_step(s) == SQLITE_ROW ? static_cast<size_t>(sqlite3_column_int64(s, 0)) : 0;
    sqlite3_finalize(s);
    return n;
}

size_t ReceivedStore::Count(std::string_view kind) const {
    std::lock_guard lock(mutex_);
    return CountLocked(kind);
}

bool ReceivedStore::Reset(std::string* error) {
    {
        std::lock_guard lock(mutex_);
        char* message = nullptr;
        // AUTOINCREMENT keeps the last number in sqlite_sequence; deleting the rows alone would
        // carry on from there.
        if (sqlite3_exec(db_,
                         "BEGIN IMMEDIATE; DELETE FROM received; "
                         "DELETE FROM sqlite_sequence WHERE name = 'received'; COMMIT;",
                         nullptr, nullptr, &message) != SQLITE_OK) {
            if (error) *error = message ? message : "unknown error";
            sqlite3_free(message);
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
    }
    changed_.notify_all();
    return true;
}

bool ReceivedStore::WaitForCount(std::string_view kind, size_t count,
                                 std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    // The condition is tested before any sleep, so a count already reached returns at once, and
    // again at the limit, where its answer is the result. Only changes made through this object
    // wake it early.
    return changed_.wait_for(lock, limit, [&] { return CountLocked(kind) >= count; });
}

}  // namespace Backend
