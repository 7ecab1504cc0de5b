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
};

}  // namespace Engine
