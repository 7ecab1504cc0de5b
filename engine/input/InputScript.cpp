/*
 * Turns script text into a TimedInputSource, checking each entry before it is queued. Load reads
 * the file and hands its text to Parse, which checks the outer object and passes the entries one
 * by one to Reader::Event. A problem is thrown as a ContentError whose place is a path such as
 * /events/2/tap, counted from 0. The first error ends the parse, and the source filled so far is
 * destroyed with it.
 */
#include "engine/input/InputScript.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/core/ContentError.h"
#include "engine/data/ContentParse.h"

namespace Engine {
namespace {

// Keeps a reference to the file name, so it must not outlive the string given to Parse.
struct Reader {
    const std::string& file;

    [[noreturn]] void Fail(const std::string& place, const std::string& reason) const {
        throw ContentError(file, place, reason);
    }

    // Used for times, where 0 is allowed, and with `positive` for a drag's duration, where 0 is
    // refused.
    double Number(const Json& v, const std::string& place, bool positive = false) const {
        if (!v.is_number())
            Fail(place, std::string("expected a number, found ") + DescribeJsonType(v));
        double d = v.get<double>();
        if (!std::isfinite(d) || d < 0 || (positive && d == 0))
            Fail(place, positive ? "must be a number above 0" : "must be a number, 0 or more");
        return d;
    }

    Vector2 Point(const Json& v, const std::string& place) const {
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
            Fail(place, "expected a position [x, y] in pixels");
        float x = v[0].get<float>(), y = v[1].get<float>();
        // Checked after the conversion to float, because a number that is finite as a double, such
        // as 1e39, is too large for a float. Negative positions and ones beyond the screen are
        // accepted.
        if (!std::isfinite(x) || !std::isfinite(y)) Fail(place, "the position is not finite");
        return {x, y};
    }

    void Event(TimedInputSource& out, const Json& e, const std::string& place) const {
        if (!e.is_object())
            Fail(place, std::string("expected an object, found ") + DescribeJsonType(e));
        ContentParse::CheckKeys(file, place, e,
                                {"at", "tap", "drag", "down", "move", "up", "touch"});
        if (!e.contains("at")) Fail(place, "missing \"at\" (seconds)");
        const double at = Number(e["at"], place + "/at");
        bool touch = false;
        if (const Json* t =
                ContentParse::OptionalOf(file, place, e, "touch", Json::value_t::boolean))
            touch = t->get<bool>();

        const char* kinds[] = {"tap", "drag", "down", "move", "up"};
        const char* kind = nullptr;
        // Goes through all the kinds instead of stopping at the first hit, so an entry with both
        // "down" and "up" is refused with both names in the message.
        for (const char* k : kinds) {
            if (!e.contains(k)) continue;
            if (kind)
                Fail(place,
                     std::string("one action per event: both \"") + kind + "\" and \"" + k + "\"");
            kind = k;
        }
        if (!kind)
            Fail(place, "no action: expected one of \"tap\", \"drag\", \"down\", \"move\", \"up\"");
        const std::string where = place + "/" + kind;
        const Json& v = e[kind];
        const std::string k = kind;
        if (k == "tap") {
            out.Tap(at, Point(v, where), touch);
        } else if (k == "drag") {
            if (!v.is_object()) Fail(where, "expected {\"from\", \"to\", \"duration\"}");
            ContentParse::CheckKeys(file, where, v, {"from", "to", "duration", "steps"});
            if (!v.contains("from") || !v.contains("to") || !v.contains("duration"))
                Fail(where, "a drag needs \"from\", \"to\" and \"duration\"");
            int steps = 10;
            if (const Json* s = ContentParse::OptionalOf(file, where, v, "steps",
                                                         Json::value_t::number_integer)) {
                // The range is checked on the 64-bit value, before it is narrowed to int:
                // 4294967297 would otherwise pass as 1. The upper limit also bounds what one drag
                // queues, at 10000 moves plus the press and the release.
                if (s->get<int64_t>() < 1 || s->get<int64_t>() > 10000)
                    Fail(where + "/steps", "must be from 1 to 10000");
                steps = s->get<int>();
            }
            out.Drag(at, Point(v["from"], where + "/from"), Point(v["to"], where + "/to"),
                     Number(v["duration"], where + "/duration", true), steps, touch);
        } else {
            const Vector2 p = Point(v, where);
            if (touch) {
                const TouchPhase phase = k == "down"   ? TouchPhase::Began
                                         : k == "move" ? TouchPhase::Moved
                                                       : TouchPhase::Ended;
                // Finger 0 is the one finger a script can play, and the one InputRecorder keeps.
                out.At(at, TouchEvent{0, phase, p});
            } else if (k == "down") {
                // The move comes first so that the pointer is already at the position when the
                // press arrives. Both have the same time, and At keeps equal times in the order
                // they were added.
                out.At(at, PointerMove{p});
                out.At(at, PointerDown{0, p});
            } else if (k == "move") {
                out.At(at, PointerMove{p});
            } else {
                out.At(at, PointerUp{0, p});
            }
        }
    }
};

}  // namespace

std::unique_ptr<TimedInputSource> InputScript::Parse(const std::string& file,
                                                     std::string_view text) {
    const Json doc = ContentParse::ParseJson(file, text);
    Reader r{file};
    if (!doc.is_object())
        r.Fail("", std::string("expected an object, found ") + DescribeJsonType(doc));
    ContentParse::CheckKeys(file, "", doc, {"events"});
    const Json* events = ContentParse::OptionalOf(file, "", doc, "events", Json::value_t::array);
    if (!events) r.Fail("", "missing \"events\" (a list)");
    auto out = std::make_unique<TimedInputSource>();
    // Entries need not be in time order, since At sorts them in; the index only serves the error's
    // place. An empty list gives a source that is finished from the start.
    for (size_t i = 0; i < events->size(); ++i)
        r.Event(*out, (*events)[i], "/events/" + std::to_string(i));
    return out;
}

std::unique_ptr<TimedInputSource> InputScript::Load(const std::string& path) {
    // Binary mode passes the bytes to the parser unchanged.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ContentError(path, "", "cannot read the script file");
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(path, text.str());
}

}  // namespace Engine
