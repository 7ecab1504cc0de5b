#pragma once
// A crash report file as the crash reporter writes it into the data folder, and its reading
// into the JSON object sent to the backend's /crash-reports.
//
// The file is plain lines, so that a signal handler can write it with write(2) alone:
//
//     billow-crash-report 1
//     kind crash                      crash (a fatal signal) or exception (a handled error)
//     signal 11 SIGSEGV               crashes only
//     time 1700000000                 seconds since 1970, UTC
//     build 3f5c...                   the executable's build id (hex)
//     version 0.1.0
//     user <id>                       the user id set by the game, if any
//     key <name>\t<s|i|f|b>\t<value>  custom keys: text, integer, number, boolean
//     exception <type: message>       exceptions only
//     frame <text>                    the stack, innermost first
//     log <text>                      the last log lines, oldest first
//     end                             the file is complete
//
// Texts never hold line breaks or tabs (the writer replaces control characters by spaces).
// A report cut short (the process died while writing it) keeps what it has, marked
// "complete": false. Lines the reader does not know are skipped.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace Platform {

class CrashReport {
public:
    static constexpr const char* kHeader = "billow-crash-report 1";
    static constexpr size_t kMaxLines = 4096;
    static constexpr size_t kMaxLineBytes = 4096;

    // The report as JSON: "kind", "signal" {"number", "name"}, "time", "build_id", "version",
    // "user_id", "custom_keys" {name: value}, "exception", "stack" [...], "log" [...],
    // "complete". Nothing when the text is not a crash report; `problems` gets what was
    // skipped.
    static std::optional<nlohmann::json> Parse(std::string_view text,
                                               std::vector<std::string>* problems = nullptr);
    // The file form of such an object (what Parse reads back the same).
    static std::string Format(const nlohmann::json& report);
    // A text made safe for one line of the file: control characters become spaces, and it is
    // cut to kMaxLineBytes - 64 bytes.
    static std::string OneLine(std::string_view text);
};

}  // namespace Platform
