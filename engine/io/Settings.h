#pragma once
// Stored settings: a key-value store of integers, floats and strings that survives restarts
// and crashes. SQLite in WAL mode in the persistent data folder ("settings.db"); every Set is
// its own committed transaction, so a value written is durable and never torn. When the file
// refuses a write (a full disk, a folder gone read-only) the change waits in memory, where
// every read sees it, and is saved (with everything else waiting, in one transaction) by the
// first write that gets through; the player is told once that changes are not being saved.
//
// Any thread: every call holds one lock for its whole length, so calls from several threads
// are simply taken in turn (a Get after a Set on another thread sees it once that Set has
// returned). The game calls from the main thread; service callbacks that arrive on other
// threads may store what they were told without hopping threads first. The lock is held while
// a failure is logged, so a console listener must not call Settings.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Engine {

class Settings {
public:
    static int GetInt(std::string_view key, int defaultValue = 0);
    static void SetInt(std::string_view key, int value);
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    static void SetFloat(std::string_view key, float value);
    static std::string GetString(std::string_view key, std::string_view defaultValue = {});
    static void SetString(std::string_view key, std::string_view value);
    static bool HasKey(std::string_view key);
    // The stored keys that begin with `prefix`, in byte order.
    static std::vector<std::string> KeysWithPrefix(std::string_view prefix);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    // Writes are already durable; kept for callers that ask for an explicit flush (it also
    // tries once more to save changes still waiting).
    static void Save();

    // Several changes that must land together: Commit stores all of them in one transaction,
    // so after a crash at any point either every change of the batch is there or none is.
    // Changes apply in the order they were added (a later one for the same key wins).
    class Batch {
    public:
        Batch& SetInt(std::string key, int value);
        Batch& SetString(std::string key, std::string value);
        Batch& DeleteKey(std::string key);
        bool empty() const { return changes_.empty(); }

        // A key and its new value; no value deletes the key.
        using Value = std::optional<std::variant<int, std::string>>;
        using Change = std::pair<std::string, Value>;
        const std::vector<Change>& changes() const { return changes_; }

    private:
        std::vector<Change> changes_;
    };
    // False when the file refused it: nothing of the batch is stored yet, and all of it
    // waits to be saved together with the next write that gets through.
    static bool Commit(const Batch& batch);

    // Opens (or reopens) the store at `file`; the default is persistentDataPath/settings.db.
    // A file that is not a readable settings database is moved aside with a warning and a
    // fresh store is started. False when the file cannot be used at all (an unwritable
    // folder, another copy of the game holding it): the error is logged and a store that
    // lasts only for this run is used instead. Also false for a write-protected file: its
    // values are read into that store, and the error says nothing will be kept.
    static bool Open(const std::string& file);
    static void Close();

    // What a committed Set survives. ProcessCrash (the default): the process being killed at
    // any point. PowerLoss: also the machine losing power, at the price of a disk flush per
    // Set. Neither can leave a torn or mixed value.
    enum class Durability { ProcessCrash, PowerLoss };
    static void SetDurability(Durability durability);
};

}  // namespace Engine
