/*
 * Translates crash reports between their line-based text and JSON. Parse walks the text line by
 * line and is lenient: apart from a wrong first line, which yields nothing, a bad line is noted in
 * the problems and the rest is still read. Format goes the other way and closes with the end line.
 * Both pass texts through OneLine, so that a value cannot spill into a second line. There is no
 * shared state.
 */
#include "platform/CrashReport.h"

#include <charconv>
#include <cmath>

namespace Platform {
using nlohmann::json;

namespace {

// The whole text must be the number: "12" is taken, while "", "12x", "+12" and a value too large
// for T give nothing.
template <class T>
std::optional<T> Number(std::string_view s) {
    T value{};
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

// Kept as bytes (the sender replaces what is not UTF-8 when it writes JSON), in the form the
// writer gives every text.
std::string Text(std::string_view s) {
    return CrashReport::OneLine(s);
}

}  // namespace

// The cut is at 4096 - 64 = 4032 bytes, which leaves room for the field name in front. It counts
// bytes, so it may split a UTF-8 character; whoever writes the result as JSON must allow for that.
std::string CrashReport::OneLine(std::string_view text) {
    std::string out(text.substr(0, kMaxLineBytes - 64));
    // Without the unsigned cast, bytes from 0x80 up would be negative where char is signed and
    // UTF-8 text would turn into spaces.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    return out;
}

std::optional<json> CrashReport::Parse(std::string_view text, std::vector<std::string>* problems) {
    // The caller may pass no list, in which case the messages are dropped.
    auto problem = [problems](std::string p) {
        if (problems) problems->push_back(std::move(p));
    };
    // Without a line break eol is npos and substr takes the whole text, so a lone header is
    // accepted as an empty, incomplete report.
    size_t eol = text.find('\n');
    if (text.substr(0, eol) != kHeader) {
        problem("not a crash report (the first line is not \"" + std::string(kHeader) + "\")");
        return std::nullopt;
    }
    // Starts as an incomplete crash; only an end line sets "complete", and a kind line may change
    // the kind.
    json report = {{"kind", "crash"},
                   {"custom_keys", json::object()},
                   {"stack", json::array()},
                   {"log", json::array()},
                   {"complete", false}};
    size_t lines = 1;
    size_t p = eol == std::string_view::npos ? text.size() : eol + 1;
    while (p < text.size()) {
        size_t end = text.find('\n', p);
        bool torn = end == std::string_view::npos;
        std::string_view line = text.substr(p, (torn ? text.size() : end) - p);
        // Moved on before the line is examined, so that each continue below goes to the next line
        // and not round the same one again.
        p = torn ? text.size() : end + 1;
        if (++lines > kMaxLines) {
            problem("more than " + std::to_string(kMaxLines) + " lines: the rest is skipped");
            break;
        }
        // A last line without its line break may have been cut anywhere: it is not trusted.
        if (torn) {
            problem("the last line is cut off");
            break;
        }
        if (line.size() > kMaxLineBytes) {
            problem("line " + std::to_string(lines) + " is too long");
            continue;
        }
        // The field name ends at the first space and the rest is kept as it is, further spaces
        // included. A line without a space is all field name.
        size_t space = line.find(' ');
        std::string_view field = line.substr(0, space);
        std::string_view rest = space == std::string_view::npos ? "" : line.substr(space + 1);
        // Must stand alone and have its line break: "end" cut off before the break is a torn line
        // and leaves the report incomplete. Whatever follows it is not read.
        if (field == "end" && rest.empty()) {
            report["complete"] = true;
            break;
        } else if (field == "kind" && (rest == "crash" || rest == "exception")) {
            report["kind"] = rest;
        } else if (field == "signal") {
            // For "11 SIGSEGV" the gap is at 2, giving number 11 and the name after it. The name
            // may be missing, the number may not.
            size_t gap = rest.find(' ');
            auto number = Number<int>(rest.substr(0, gap));
            if (!number) {
                problem("line " + std::to_string(lines) + ": a signal without its number");
                continue;
            }
            report["signal"] = {
                {"number", *number},
                {"name", gap == std::string_view::npos ? "" : Text(rest.substr(gap + 1))}};
        } else if (field == "time") {
            if (auto t = Number<int64_t>(rest))
                report["time"] = *t;
            else
                problem("line " + std::to_string(lines) + ": a time that is not a number");
        } else if (field == "build") {
            report["build_id"] = Text(rest);
        } else if (field == "version") {
            report["version"] = Text(rest);
        } else if (field == "user") {
            report["user_id"] = Text(rest);
        } else if (field == "exception") {
            report["exception"] = Text(rest);
        } else if (field == "frame") {
            report["stack"].push_back(Text(rest));
        } else if (field == "log") {
            report["log"].push_back(Text(rest));
        } else if (field == "key") {
            // For "level\ti\t5" t1 is 5 and t2 is 7, so the type is the character at 6 and the
            // value starts at 8. Requiring t2 == t1 + 2 makes the type exactly one character, and
            // t1 == 0 would be an empty name.
            size_t t1 = rest.find('\t');
            size_t t2 = t1 == std::string_view::npos ? t1 : rest.find('\t', t1 + 1);
            if (t2 == std::string_view::npos || t2 != t1 + 2 || t1 == 0) {
                problem("line " + std::to_string(lines) + ": a custom key without its type");
                continue;
            }
            std::string name = Text(rest.substr(0, t1));
            char type = rest[t1 + 1];
            std::string_view value = rest.substr(t2 + 1);
            if (type == 's') {
                // A name that comes twice keeps its last valid value.
                report["custom_keys"][name] = Text(value);
            } else if (type == 'i' && Number<int64_t>(value)) {
                report["custom_keys"][name] = *Number<int64_t>(value);
            } else if (type == 'f' && Number<double>(value) &&
                       std::isfinite(*Number<double>(value))) {
                // The number reader also accepts "inf" and "nan", which JSON cannot express, hence
                // the test for finite values.
                report["custom_keys"][name] = *Number<double>(value);
            } else if (type == 'b' && (value == "true" || value == "false")) {
                report["custom_keys"][name] = value == "true";
            } else {
                problem("line " + std::to_string(lines) + ": custom key '" + name +
                        "' has a value that is not of its type");
            }
        } else {
            problem("line " + std::to_string(lines) + ": unknown field skipped");
        }
    }
    return report;
}

// Writes only the fields that are present and of a usable type. The "complete" entry is not
// consulted: the text gets its end line in any case.
std::string CrashReport::Format(const json& report) {
    std::string out = std::string(kHeader) + "\n";
    // A value that is not text is written in its JSON form, so 5 becomes "5".
    auto text = [](const json& v) {
        return OneLine(v.is_string() ? v.get<std::string>() : v.dump());
    };
    auto line = [&out](std::string_view field, const std::string& value) {
        out += field;
        out += ' ';
        out += value;
        out += '\n';
    };
    if (auto k = report.find("kind"); k != report.end()) line("kind", text(*k));
    if (auto s = report.find("signal"); s != report.end() && s->is_object())
        line("signal",
             std::to_string(s->value("number", 0)) + " " + text(s->value("name", json(""))));
    if (auto t = report.find("time"); t != report.end() && t->is_number_integer())
        line("time", std::to_string(t->get<int64_t>()));
    for (auto [key, field] : {std::pair{"build_id", "build"}, std::pair{"version", "version"},
                              std::pair{"user_id", "user"}, std::pair{"exception", "exception"}})
        if (auto v = report.find(key); v != report.end()) line(field, text(*v));
    if (auto keys = report.find("custom_keys"); keys != report.end() && keys->is_object())
        for (auto& [name, value] : keys->items()) {
            std::string n = OneLine(name);
            for (char& c : n)
                if (c == '\t') c = ' ';
            // Parse rejects a key line without a name, so none is written.
            if (n.empty()) continue;
            // The order of the tests matters: is_number is also true for integers, so they must be
            // caught first. Null, arrays and objects fall through to text.
            char type = value.is_boolean()          ? 'b'
                        : value.is_number_integer() ? 'i'
                        : value.is_number()         ? 'f'
                                                    : 's';
            // A floating-point 2 is dumped as "2.0", in a form that reads back as the same value.
            std::string v = type == 'b'   ? (value.get<bool>() ? "true" : "false")
                            : type == 's' ? text(value)
                                          : value.dump();
            line("key", n + "\t" + type + "\t" + v);
        }
    for (const char* list : {"stack", "log"})
        if (auto l = report.find(list); l != report.end() && l->is_array())
            for (const json& v : *l) line(list == std::string("stack") ? "frame" : "log", text(v));
    out += "end\n";
    return out;
}

}  // namespace Platform
