#pragma once
// The engine's log console: stderr with a level prefix, the event log when one is open, and
// listeners (tests, the framework's outputs).

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Event.h"

namespace Engine {

class Object;

enum class LogLevel { Info, Warning, Error };

class Console {
public:
    static void Log(std::string_view message, const Object* context = nullptr);
    static void LogWarning(std::string_view message, const Object* context = nullptr);
    static void LogError(std::string_view message, const Object* context = nullptr);
    static void Write(LogLevel level, std::string_view message, const Object* context = nullptr);

    // Lines below `level` are not printed to stderr (they still reach listeners and the log).
    static void SetEchoLevel(LogLevel level);
    static void SetEcho(bool on);
    // Called for every line, on the thread that logged it.
    static Connection AddListener(std::function<void(LogLevel, std::string_view)> listener);

    // True the first time `key` is asked for in this process, false ever after: a fault shared
    // by a hundred objects (a missing image, say) is reported once. Any thread. Keys name
    // their kind ("texture:" + path) so that different faults never silence each other.
    static bool FirstTime(std::string_view key);
};

}  // namespace Engine
