#pragma once
// Stored settings: a key-value store of integers, floats and strings that survives restarts
// and crashes. SQLite in WAL mode in the persistent data folder ("settings.db"); every Set is
// its own committed transaction, so a value written is durable and never torn. Main thread.

#include <string>
#include <string_view>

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
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    // Writes are already durable; kept for callers that ask for an explicit flush.
    static void Save();

    // Opens (or reopens) the store at `file`; the default is persistentDataPath/settings.db.
    // A file that is not a readable settings database is moved aside with a warning and a
    // fresh store is started.
    static bool Open(const std::string& file);
    static void Close();
};

}  // namespace Engine
