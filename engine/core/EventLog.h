#pragma once
// The application's observable record: one JSON object per line, written when the event log
// is open (--event-log FILE). Every record has "type", "frame" and "t" (game time); the rest
// are the caller's fields. Any thread may write; lines are never interleaved.
//
// Each record goes to the file with one write of its own, so a run that crashes or is killed
// keeps every record it made. The first failed write (a full disk, a closed pipe) is reported
// on stderr with the system's reason; the later records of that run are dropped, since a log
// with a hole in it would mislead whoever reads it.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace Engine {

class EventLog {
public:
    // Opens (truncates) the file; false with a logged error when it cannot be written.
    static bool Open(const std::string& path);
    // False when a write or the close failed since Open (the reason was reported and is kept
    // in `LastError`).
    static bool Close();
    static bool IsOpen();
    static void Write(std::string_view type, const nlohmann::json& fields);
    static void Write(std::string_view type);
    // Records already reach the file as they are written; kept for callers that mark the end
    // of a frame.
    static void Flush();
    // Why the last open, write or close failed ("" when none did since the last Open).
    static std::string LastError();
};

}  // namespace Engine
