#include "engine/io/Settings.h"

#include <sqlite3.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <variant>
#include <vector>

#include "engine/core/Console.h"
#include "engine/core/EventLog.h"
#include "engine/io/Paths.h"

namespace Engine {
namespace {
namespace fs = std::filesystem;

enum class Kind : int { Int = 0, Float = 1, String = 2 };

const char* KindName(Kind k) {
    switch (k) {
        case Kind::Int:
            return "int";
        case Kind::Float:
            return "float";
        case Kind::String:
            return "string";
    }
    return "?";
}

// Why a file could not be used: a damaged or foreign file is moved aside, anything else
// (permissions, a full disk) is not the file's fault and leaves it where it is.
enum class OpenFailure { None, Damaged, Other };

struct CloseDatabase {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct FinalizeStatement {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Database = std::unique_ptr<sqlite3, CloseDatabase>;
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

Statement Prepare(sqlite3* db, const char* sql, unsigned flags, int& rc) {
    sqlite3_stmt* s = nullptr;
    rc = sqlite3_prepare_v3(db, sql, -1, flags, &s, nullptr);
    return Statement(s);
}

// A stored value, by kind: its index is the Kind.
using Value = std::variant<int64_t, double, std::string>;
// A key and its new value; no value deletes the key.
struct Change {
    std::string key;
    std::optional<Value> value;
};

class Store {
public:
    // Every call of Settings holds it for the whole call.
    std::mutex mutex;

    // `keepWaiting`: the changes not saved yet are for the file opened again (after damage).
    bool Open(const std::string& file, bool keepWaiting = false) {
        if (!keepWaiting) {
            unsaved_.clear();
            unsavedDeleteAll_ = false;
            failing_ = toldOnce_ = false;
        }
        CloseDb();
        readOnlyCopy_ = false;
        std::string why;
        OpenFailure failure = TryOpen(file, why);
        if (failure == OpenFailure::Damaged) {
            CloseDb();
            const std::string damage = why;
            if (std::string aside = MoveAside(file); !aside.empty()) {
                Console::LogWarning("Stored settings file '" + file + "' is not readable (" +
                                    damage + "); moved it to '" + aside +
                                    "' and started a fresh one");
                EventLog::Write("settings_reset", {{"file", file}, {"moved_to", aside}});
                failure = TryOpen(file, why);
            }
        }
        if (failure != OpenFailure::None) {
            CloseDb();
            // Keep the game running on a store that lasts for this process; nothing written
            // now will be there next time, which the error says.
            Console::LogError("Cannot open stored settings '" + file + "' (" + why +
                              "); settings will not be kept after this run");
            TryOpen(":memory:", why);
            file_ = file;
            return false;
        }
        file_ = file;
        if (readOnlyCopy_) {
            Console::LogError("Stored settings '" + file +
                              "' are write-protected: the progress in them is read, but "
                              "settings will not be kept after this run");
            return false;
        }
        return true;
    }

    // Statements first: a handle with statements left would stay open.
    void CloseDb() {
        for (Statement* s : {&get_, &set_, &has_, &del_, &delAll_}) s->reset();
        db_.reset();
    }

    void Close() {
        if (db_) SaveWaiting();
        CloseDb();
        file_.clear();
        unsaved_.clear();
        unsavedDeleteAll_ = false;
        failing_ = toldOnce_ = false;
    }

    // Lazily opens the default file, so early readers and writers need no set-up.
    bool Ready() {
        if (!db_) Open(Paths::persistentDataPath() + "/settings.db");
        return db_ != nullptr;
    }

    // The value of `key`: a change still waiting to be saved, else the stored one; nothing
    // when the key is missing (or deleted).
    std::optional<Value> Get(std::string_view key) {
        if (auto it = unsaved_.find(key); it != unsaved_.end()) return it->second;
        if (unsavedDeleteAll_ || !Ready()) return std::nullopt;
        sqlite3_stmt* s = get_.get();
        sqlite3_reset(s);
        sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        std::optional<Value> value;
        int rc = sqlite3_step(s);
        if (rc == SQLITE_ROW) {
            switch (static_cast<Kind>(sqlite3_column_int(s, 0))) {
                case Kind::Int:
                    value = Value(std::in_place_index<0>, sqlite3_column_int64(s, 1));
                    break;
                case Kind::Float:
                    value = Value(std::in_place_index<1>, sqlite3_column_double(s, 1));
                    break;
                case Kind::String: {
                    auto* text = static_cast<const char*>(sqlite3_column_blob(s, 1));
                    value = Value(std::in_place_index<2>, text ? text : "",
                                  static_cast<size_t>(sqlite3_column_bytes(s, 1)));
                    break;
                }
            }
        } else if (rc != SQLITE_DONE) {
            Console::LogError("Cannot read setting '" + std::string(key) +
                              "': " + sqlite3_errmsg(db_.get()));
        }
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        return value;
    }

    // Stores the changes (after deleting every key, with `deleteAll`) in one transaction,
    // together with the changes still waiting from earlier refusals. When the file refuses
    // (a full disk, a folder gone read-only), the changes wait here instead: every read sees
    // them, and they are written with the next change that gets through. The player is told
    // once per refusal that changes are not being saved, and once that they are again.
    bool Save(const std::vector<Change>& changes, bool deleteAll = false) {
        if (!Ready()) return false;
        std::vector<Change> all;
        if (!deleteAll)
            for (const auto& [key, value] : unsaved_) all.push_back({key, value});
        all.insert(all.end(), changes.begin(), changes.end());
        const bool clearFirst = deleteAll || unsavedDeleteAll_;
        std::string why;
        for (int attempt = 0; attempt < 2; ++attempt) {
            int rc = Apply(all, clearFirst, why);
            if (rc == SQLITE_OK) {
                if (clearFirst) EventLog::Write("setting", {{"op", "delete_all"}});
                for (const Change& c : all) LogSaved(c);
                if (failing_)
                    Console::Log("Stored settings are saved again to '" + file_ + "' (" +
                                 std::to_string(all.size()) + " changes written)");
                failing_ = false;
                unsaved_.clear();
                unsavedDeleteAll_ = false;
                return true;
            }
            if (!RecoverFrom(rc)) break;
        }
        if (deleteAll) {
            unsaved_.clear();
            unsavedDeleteAll_ = true;
        }
        for (const Change& c : changes) unsaved_[c.key] = c.value;
        EventLog::Write(
            "setting_unsaved",
            {{"changes", changes.size()}, {"waiting", unsaved_.size()}, {"reason", why}});
        // An error the first time; a disk at its last blocks takes a write now and then, and
        // each refusal after such a one is a warning, not another error.
        const std::string message =
            "Stored settings cannot be saved to '" + file_ + "' (" + why +
            "): changes are kept and saved once the file can be written "
            "again; changes made until then are lost if the game ends first";
        if (!failing_ && !toldOnce_)
            Console::LogError(message);
        else if (!failing_)
            Console::LogWarning(message);
        failing_ = toldOnce_ = true;
        return false;
    }

    // Writes what still waits (a flush, a close); false when it still cannot be written.
    bool SaveWaiting() {
        if (unsaved_.empty() && !unsavedDeleteAll_) return true;
        return Save({});
    }

    bool Has(std::string_view key) {
        if (auto it = unsaved_.find(key); it != unsaved_.end()) return it->second.has_value();
        if (unsavedDeleteAll_ || !Ready()) return false;
        sqlite3_stmt* s = has_.get();
        sqlite3_reset(s);
        sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        bool found = sqlite3_step(s) == SQLITE_ROW;
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        return found;
    }

    std::vector<std::string> KeysWithPrefix(std::string_view prefix) {
        std::set<std::string> keys;
        if (!Ready()) return {};
        int rc = SQLITE_OK;
        Statement s = Prepare(db_.get(),
                              "SELECT key FROM settings WHERE substr(key, 1, length(?1)) = ?1 "
                              "ORDER BY key",
                              0, rc);
        if (rc != SQLITE_OK) {
            Console::LogError(std::string("Cannot list stored settings: ") +
                              sqlite3_errmsg(db_.get()));
            return {};
        }
        sqlite3_bind_text(s.get(), 1, prefix.data(), static_cast<int>(prefix.size()),
                          SQLITE_STATIC);
        while (!unsavedDeleteAll_ && (rc = sqlite3_step(s.get())) == SQLITE_ROW) {
            auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
            keys.emplace(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(s.get(), 0)));
        }
        if (!unsavedDeleteAll_ && rc != SQLITE_DONE)
            Console::LogError(std::string("Cannot list stored settings: ") +
                              sqlite3_errmsg(db_.get()));
        for (const auto& [key, value] : unsaved_) {
            if (!std::string_view(key).starts_with(prefix)) continue;
            if (value)
                keys.insert(key);
            else
                keys.erase(key);
        }
        return {keys.begin(), keys.end()};  // std::string's order is SQLite's byte order
    }

    void Checkpoint() {
        SaveWaiting();
        if (db_)
            sqlite3_wal_checkpoint_v2(db_.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr,
                                      nullptr);
    }

private:
    // One transaction; SQLITE_OK, or the failure's code with `why` (rolled back).
    int Apply(const std::vector<Change>& changes, bool deleteAll, std::string& why) {
        int rc = sqlite3_exec(db_.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        std::string failedKey;
        auto step = [&](sqlite3_stmt* s, const std::string* key) {
            int r = sqlite3_step(s);
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
            if (r != SQLITE_DONE) {
                rc = r;
                if (key) failedKey = *key;
            }
        };
        if (rc == SQLITE_OK && deleteAll) step(delAll_.get(), nullptr);
        for (size_t i = 0; rc == SQLITE_OK && i < changes.size(); ++i) {
            const auto& [key, value] = changes[i];
            sqlite3_stmt* s = value ? set_.get() : del_.get();
            sqlite3_reset(s);
            sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            if (value) {
                sqlite3_bind_int(s, 2, static_cast<int>(value->index()));
                if (const int64_t* n = std::get_if<0>(&*value))
                    sqlite3_bind_int64(s, 3, *n);
                else if (const double* d = std::get_if<1>(&*value))
                    sqlite3_bind_double(s, 3, *d);
                else  // as a blob, so any byte (also NUL) comes back as it went in
                    sqlite3_bind_blob(s, 3, std::get<2>(*value).data(),
                                      static_cast<int>(std::get<2>(*value).size()), SQLITE_STATIC);
            }
            step(s, &key);
        }
        if (rc == SQLITE_OK) rc = sqlite3_exec(db_.get(), "COMMIT", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) return rc;
        why = sqlite3_errmsg(db_.get());
        if (!failedKey.empty()) why = "'" + failedKey + "': " + why;
        sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        return rc;
    }

    // String values are not logged: strings are where tokens and identifiers end up.
    static void LogSaved(const Change& c) {
        if (!c.value) {
            EventLog::Write("setting", {{"op", "delete"}, {"key", c.key}});
            return;
        }
        nlohmann::json fields{
            {"op", "set"}, {"key", c.key}, {"kind", KindName(static_cast<Kind>(c.value->index()))}};
        if (const int64_t* n = std::get_if<0>(&*c.value)) fields["value"] = *n;
        if (const double* d = std::get_if<1>(&*c.value)) fields["value"] = static_cast<float>(*d);
        EventLog::Write("setting", fields);
    }

    static bool IsDamage(int rc) {
        rc &= 0xff;
        return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB;
    }

    // A file damaged under a running game is moved aside like one found damaged at start,
    // and the write is tried once more on the fresh store.
    bool RecoverFrom(int rc) {
        if (!IsDamage(rc) || file_.empty() || file_ == ":memory:" || readOnlyCopy_) return false;
        std::string file = file_;
        return Open(file, true);
    }

    OpenFailure TryOpen(const std::string& file, std::string& why) {
        sqlite3* raw = nullptr;
        int rc = sqlite3_open_v2(file.c_str(), &raw,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        db_.reset(raw);  // a failed open still hands back a handle that must be closed
        if (rc != SQLITE_OK) {
            why = db_ ? sqlite3_errmsg(db_.get()) : sqlite3_errstr(rc);
            return IsDamage(rc) ? OpenFailure::Damaged : OpenFailure::Other;
        }
        sqlite3* db = db_.get();
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, 2000);
        // Look before writing anything: a damaged or foreign file is kept as it was found.
        // A file another process holds answers "busy": that is not damage, and moving it
        // aside would take the other copy's progress away from both.
        if (OpenFailure f = QuickCheck(why); f != OpenFailure::None) return f;
        if (OpenFailure f = LayoutIsOurs(why); f != OpenFailure::None) return f;
        // SQLite falls back to reading a write-protected file without a word, and every Set
        // would then fail. The player's progress is still worth reading: it is copied into a
        // store of this run, and the player is told that nothing from this run will be kept.
        if (sqlite3_db_readonly(db, "main") == 1) {
            if (!CopyIntoMemory(why)) return OpenFailure::Other;
            readOnlyCopy_ = true;
            db = db_.get();
        }
        // One process owns its data folder: the exclusive lock spares every read and write
        // the shared-memory locking, and a second process is told (busy, then an error)
        // instead of the two overwriting each other's progress.
        // WAL with synchronous=NORMAL: a commit is in the log before Set returns, so it
        // survives the process being killed at any point, and a torn write is impossible.
        // FULL also syncs the log on every commit (surviving power loss), at the cost of a
        // disk flush per Set; see Settings::SetDurability.
        const char* setup =
            "PRAGMA locking_mode=EXCLUSIVE;PRAGMA journal_mode=WAL;"
            "CREATE TABLE IF NOT EXISTS settings("
            "  key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID;";
        char* err = nullptr;
        rc = sqlite3_exec(db, setup, nullptr, nullptr, &err);
        if (rc != SQLITE_OK) {
            why = err ? err : sqlite3_errstr(rc);
            sqlite3_free(err);
            return Classify(rc, why);
        }
        ApplyDurability();
        struct {
            Statement* stmt;
            const char* sql;
        } statements[] = {
            {&get_, "SELECT kind, value FROM settings WHERE key = ?1"},
            {&set_,
             "INSERT INTO settings(key, kind, value) VALUES(?1, ?2, ?3) "
             "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value"},
            {&has_, "SELECT 1 FROM settings WHERE key = ?1"},
            {&del_, "DELETE FROM settings WHERE key = ?1"},
            {&delAll_, "DELETE FROM settings"},
        };
        for (auto& st : statements) {
            *st.stmt = Prepare(db, st.sql, SQLITE_PREPARE_PERSISTENT, rc);
            if (rc != SQLITE_OK) {
                why = sqlite3_errmsg(db);
                return Classify(rc, why);
            }
        }
        return OpenFailure::None;
    }

    // Replaces the open (write-protected) file by an in-memory copy of it.
    bool CopyIntoMemory(std::string& why) {
        sqlite3* raw = nullptr;
        int rc =
            sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        Database memory(raw);
        if (rc != SQLITE_OK) {
            why = sqlite3_errstr(rc);
            return false;
        }
        sqlite3_backup* copy = sqlite3_backup_init(memory.get(), "main", db_.get(), "main");
        if (!copy) {
            why = sqlite3_errmsg(memory.get());
            return false;
        }
        rc = sqlite3_backup_step(copy, -1);
        sqlite3_backup_finish(copy);
        if (rc != SQLITE_DONE) {
            why = sqlite3_errstr(rc);
            return false;
        }
        db_ = std::move(memory);
        return true;
    }

    static OpenFailure Classify(int rc, std::string& why) {
        rc &= 0xff;
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            why += "; another copy of the game is using it";
            return OpenFailure::Other;
        }
        return IsDamage(rc) ? OpenFailure::Damaged : OpenFailure::Other;
    }

    OpenFailure QuickCheck(std::string& why) {
        int rc = SQLITE_OK;
        Statement s = Prepare(db_.get(), "PRAGMA quick_check", 0, rc);
        if (rc != SQLITE_OK) {
            why = sqlite3_errmsg(db_.get());
            return Classify(rc, why);
        }
        rc = sqlite3_step(s.get());
        if (rc == SQLITE_ROW) {
            auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
            if (text && std::string_view(text) == "ok") return OpenFailure::None;
            why = text ? text : "integrity check failed";
            return OpenFailure::Damaged;
        }
        why = sqlite3_errmsg(db_.get());
        return Classify(rc, why);
    }

    // An empty file, or one with our table in our columns. Anything else belongs to some
    // other program (or an incompatible version) and is not ours to change.
    OpenFailure LayoutIsOurs(std::string& why) {
        int rc = SQLITE_OK;
        Statement s =
            Prepare(db_.get(), "SELECT count(*), sum(name = 'settings') FROM sqlite_master", 0, rc);
        if (rc != SQLITE_OK) {
            why = sqlite3_errmsg(db_.get());
            return Classify(rc, why);
        }
        bool empty = false, hasTable = false;
        rc = sqlite3_step(s.get());
        if (rc == SQLITE_ROW) {
            empty = sqlite3_column_int(s.get(), 0) == 0;
            hasTable = sqlite3_column_int(s.get(), 1) > 0;
        }
        s.reset();
        if (rc != SQLITE_ROW) {
            why = sqlite3_errstr(rc);
            return Classify(rc, why);
        }
        if (empty) return OpenFailure::None;
        if (hasTable) {
            Statement columns =
                Prepare(db_.get(), "SELECT key, kind, value FROM settings LIMIT 0", 0, rc);
            if (rc == SQLITE_OK) return OpenFailure::None;
        }
        why = "not a settings database";
        return OpenFailure::Damaged;
    }

    // Where the file went, or empty when it could not be moved.
    static std::string MoveAside(const std::string& file) {
        char stamp[32];
        std::time_t now = std::time(nullptr);
        std::tm tm{};
        gmtime_r(&now, &tm);
        std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &tm);
        std::string aside = file + ".corrupt-" + stamp;
        std::error_code ec;
        for (int n = 2; fs::exists(aside, ec); ++n)
            aside = file + ".corrupt-" + stamp + "-" + std::to_string(n);
        fs::rename(file, aside, ec);
        if (ec) {
            // Left where it is (and its log with it), and the run goes on in memory, instead
            // of the damaged file being deleted.
            Console::LogError("Cannot move '" + file + "' aside: " + ec.message());
            return {};
        }
        // The log and index belong to the damaged file; a fresh store must not replay them.
        for (const char* suffix : {"-wal", "-shm"}) {
            std::string side = file + suffix;
            if (!fs::exists(side, ec)) continue;
            if (std::string(suffix) == "-wal")
                fs::rename(side, aside + suffix, ec);
            else
                fs::remove(side, ec);
        }
        return aside;
    }

public:
    void ApplyDurability() {
        if (!db_) return;
        sqlite3_exec(db_.get(), fullSync ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL",
                     nullptr, nullptr, nullptr);
    }
    bool fullSync = false;

private:
    // Declared before the statements, so that they are finalized first.
    Database db_;
    std::string file_;
    bool readOnlyCopy_ = false;  // the file is write-protected; db_ is a copy of this run
    Statement get_, set_, has_, del_, delAll_;
    // Changes the file refused, newest value per key (none: deleted), waiting to be saved.
    std::map<std::string, std::optional<Value>, std::less<>> unsaved_;
    bool unsavedDeleteAll_ = false;  // every key was deleted before the waiting changes
    bool failing_ = false;           // the player was told that changes are not saved
    bool toldOnce_ = false;          // ...at least once since the file was opened
};

Store& S() {
    static Store s;
    return s;
}
}  // namespace

int Settings::GetInt(std::string_view key, int defaultValue) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    std::optional<Value> v = s.Get(key);
    const int64_t* n = v ? std::get_if<0>(&*v) : nullptr;
    return n ? static_cast<int>(*n) : defaultValue;
}

void Settings::SetInt(std::string_view key, int value) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.Save({{std::string(key), Value(std::in_place_index<0>, value)}});
}

float Settings::GetFloat(std::string_view key, float defaultValue) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    std::optional<Value> v = s.Get(key);
    const double* d = v ? std::get_if<1>(&*v) : nullptr;
    return d ? static_cast<float>(*d) : defaultValue;
}

void Settings::SetFloat(std::string_view key, float value) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.Save({{std::string(key), Value(std::in_place_index<1>, value)}});
}

std::string Settings::GetString(std::string_view key, std::string_view defaultValue) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    std::optional<Value> v = s.Get(key);
    const std::string* text = v ? std::get_if<2>(&*v) : nullptr;
    return text ? *text : std::string(defaultValue);
}

void Settings::SetString(std::string_view key, std::string_view value) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.Save({{std::string(key), Value(std::in_place_index<2>, value)}});
}

bool Settings::HasKey(std::string_view key) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    return s.Has(key);
}

std::vector<std::string> Settings::KeysWithPrefix(std::string_view prefix) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    return s.KeysWithPrefix(prefix);
}

void Settings::DeleteKey(std::string_view key) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.Save({{std::string(key), std::nullopt}});
}

void Settings::DeleteAll() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.Save({}, true);
}

Settings::Batch& Settings::Batch::SetInt(std::string key, int value) {
    changes_.emplace_back(std::move(key), Value(value));
    return *this;
}

Settings::Batch& Settings::Batch::SetString(std::string key, std::string value) {
    changes_.emplace_back(std::move(key), Value(std::move(value)));
    return *this;
}

Settings::Batch& Settings::Batch::DeleteKey(std::string key) {
    changes_.emplace_back(std::move(key), std::nullopt);
    return *this;
}

bool Settings::Commit(const Batch& batch) {
    if (batch.empty()) return true;
    auto& s = S();
    std::lock_guard lock(s.mutex);
    std::vector<Change> changes;
    for (const auto& [key, value] : batch.changes()) {
        if (!value)
            changes.push_back({key, std::nullopt});
        else if (const int* n = std::get_if<int>(&*value))
            changes.push_back({key, Value(std::in_place_index<0>, *n)});
        else
            changes.push_back({key, Value(std::in_place_index<2>, std::get<std::string>(*value))});
    }
    return s.Save(changes);
}

void Settings::Save() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.Checkpoint();
}

bool Settings::Open(const std::string& file) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    std::error_code ec;
    fs::path parent = fs::path(file).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
    return s.Open(file);
}

void Settings::Close() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.Close();
}

void Settings::SetDurability(Durability durability) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.fullSync = durability == Durability::PowerLoss;
    s.ApplyDurability();
}

}  // namespace Engine
