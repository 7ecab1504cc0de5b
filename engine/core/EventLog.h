#pragma once
// The application's observable record: one JSON object per line, written when the event log
// is open (--event-log FILE). Every record has "type", "frame" and "t" (game time); the rest
// are the caller's fields. Any thread may write; lines are never interleaved.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace Engine {

class EventLog {
public:
    // Opens (truncates) the file; false with a logged error when it cannot be written.
    static bool Open(const std::string& path);
    static void Close();
    static bool IsOpen();
    static void Write(std::string_view type, const nlohmann::json& fields);
    static void Write(std::string_view type);
    static void Flush();
};

}  // namespace Engine
