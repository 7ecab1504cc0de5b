/*
 * Builds the simulator settings from two texts, the settings file and the command line, without
 * throwing on bad input. Both become JSON documents of the same shape, Merge lays the command line
 * over the file, and FromJson reads the result into the struct through a table that ties each key
 * to its field and range. Range and type checks sit in that last step, so both sources obey the
 * same rules. Each reader writes its field only after the value has passed, which is how a bad
 * value leaves the earlier one in place, and adds a line to the shared problem list.
 */
#include "platform/ads/AdSimulatorSettings.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

#include "engine/core/Console.h"

namespace Platform::Ads {
namespace {

using nlohmann::json;

// A null list is allowed and drops the message, so callers that don't care about problems can pass
// none.
void Problem(std::vector<std::string>* problems, std::string text) {
    if (problems) problems->push_back(std::move(text));
}

// Gives a value as one line of JSON for a message, at most 40 bytes long: a longer text keeps its
// first 37 bytes and gets three dots.
std::string Short(const json& v) {
    // Replacing bad UTF-8: text from the command line may hold any bytes.
    std::string s = v.dump(-1, ' ', false, json::error_handler_t::replace);
    if (s.size() > 40) s = s.substr(0, 37) + "...";
    return s;
}

// A number within [lo, hi]; anything else is reported and leaves `out` alone.
bool ReadNumber(const json& v, double lo, double hi, double& out, const std::string& where,
                std::vector<std::string>* problems) {
    if (!v.is_number()) {
        Problem(problems, where + ": expected a number, got " + Short(v));
        return false;
    }
    double d = v.get<double>();
    // The finite check is needed besides the range: both comparisons are false for NaN, and
    // from_chars accepts "nan" on the command line, so "click=nan" gets this far.
    if (!std::isfinite(d) || d < lo || d > hi) {
        std::ostringstream s;
        s << where << ": " << Short(v) << " is outside " << lo << " … " << hi;
        Problem(problems, s.str());
        return false;
    }
    out = d;
    return true;
}

// Goes through a double because numbers from the command line are stored as doubles, even "3". So
// 3.0 is accepted and 2.5 is not, and `out` changes only after both checks.
bool ReadCount(const json& v, int hi, int& out, const std::string& where,
               std::vector<std::string>* problems) {
    double d = 0;
    if (!ReadNumber(v, 0, hi, d, where, problems)) return false;
    if (d != std::floor(d)) {
        Problem(problems, where + ": expected a whole number, got " + Short(v));
        return false;
    }
    out = static_cast<int>(d);
    return true;
}

// The match is exact, including case. A wrong type and an unknown word end in the same message,
// which lists the allowed words in the order given.
template <class E>
bool ReadWord(const json& v, std::initializer_list<std::pair<const char*, E>> words, E& out,
              const std::string& where, std::vector<std::string>* problems) {
    if (v.is_string()) {
        for (auto& [word, value] : words)
            if (v.get<std::string>() == word) {
                out = value;
                return true;
            }
    }
    std::string allowed;
    for (auto& [word, value] : words) allowed += (allowed.empty() ? "" : ", ") + std::string(word);
    Problem(problems, where + ": expected one of " + allowed + ", got " + Short(v));
    return false;
}

using FieldReader = std::function<void(const json&, NetworkSettings&, const std::string&,
                                       std::vector<std::string>*)>;

// Makes a table entry from a pointer to a member, so one reader serves any double field. The
// result of ReadNumber can be dropped, since a failed read has already been reported and has left
// the field alone.
FieldReader Number(double NetworkSettings::*field, double lo, double hi) {
    return [=](const json& v, NetworkSettings& s, const std::string& w, auto* p) {
        ReadNumber(v, lo, hi, s.*field, w, p);
    };
}
FieldReader Count(int NetworkSettings::*field, int hi) {
    return [=](const json& v, NetworkSettings& s, const std::string& w, auto* p) {
        ReadCount(v, hi, s.*field, w, p);
    };
}

// The table is built on first use and shared. Adding a setting means adding a field and an entry
// here; FromJson also uses the keys to spot a network setting written at the top level.
const std::map<std::string, FieldReader, std::less<>>& Fields() {
    static const std::map<std::string, FieldReader, std::less<>> fields = {
        {"fill", Number(&NetworkSettings::fill, 0, 1)},
        {"load_latency",
         [](const json& v, NetworkSettings& s, const std::string& w, auto* p) {
             double lo = 0, hi = 0;
             if (v.is_array() && v.size() == 2) {
                 // Both ends are read into locals before either is stored, so a pair with one bad
                 // end, or in the wrong order such as [2, 1], changes nothing.
                 if (ReadNumber(v[0], 0, 600, lo, w + "[0]", p) &&
                     ReadNumber(v[1], 0, 600, hi, w + "[1]", p)) {
                     if (lo > hi) {
                         Problem(p, w + ": the first value is above the second");
                         return;
                     }
                     s.loadLatencyMin = lo;
                     s.loadLatencyMax = hi;
                 }
             } else if (ReadNumber(v, 0, 600, lo, w, p)) {
                 // A single number fixes the latency: 0.5 sets both ends to 0.5. An array that
                 // does not have two elements also comes this way and is reported as not a number.
                 s.loadLatencyMin = s.loadLatencyMax = lo;
             }
         }},
        {"load_fail_every", Count(&NetworkSettings::loadFailEvery, 1000000)},
        {"show_fail", Number(&NetworkSettings::showFail, 0, 1)},
        {"show_fail_every", Count(&NetworkSettings::showFailEvery, 1000000)},
        {"revenue", Number(&NetworkSettings::revenue, 0, 1000)},
        {"reward",
         [](const json& v, NetworkSettings& s, const std::string& w, auto* p) {
             ReadWord(v,
                      {std::pair{"before_close", RewardTiming::BeforeClose},
                       std::pair{"after_close", RewardTiming::AfterClose},
                       std::pair{"never", RewardTiming::Never}},
                      s.reward, w, p);
         }},
        {"reward_delay", Number(&NetworkSettings::rewardDelay, 0, 60)},
        {"close_early", Number(&NetworkSettings::closeEarly, 0, 1)},
        {"click", Number(&NetworkSettings::click, 0, 1)},
        {"interstitial_seconds", Number(&NetworkSettings::interstitialSeconds, 0, 600)},
        {"video_seconds", Number(&NetworkSettings::videoSeconds, 0.5, 600)},
        {"expire_seconds", Number(&NetworkSettings::expireSeconds, 0, 86400)},
        {"duplicate_callbacks", Count(&NetworkSettings::duplicateCallbacks, 10)},
        {"drop_close_every", Count(&NetworkSettings::dropCloseEvery, 1000000)},
    };
    return fields;
}

// Changes only the fields whose keys are present, so what `s` holds on entry is the default: the
// built-in values for "all", a copy of "all" for a network.
void ReadNetwork(const json& obj, NetworkSettings& s, const std::string& name,
                 std::vector<std::string>* problems) {
    if (!obj.is_object()) {
        Problem(problems, name + ": expected an object, got " + Short(obj));
        return;
    }
    for (auto& [key, value] : obj.items()) {
        auto it = Fields().find(key);
        if (it == Fields().end()) {
            Problem(problems, name + "." + key + ": unknown setting");
            continue;
        }
        // A bad value does not stop the loop, so one pass reports the problems of the whole
        // object.
        it->second(value, s, name + "." + key, problems);
    }
}

bool IsNetworkName(std::string_view key) {
    return key == "MoPub" || key == "IronSource" || key == "Huawei";
}

}  // namespace

const char* AdSimulatorSettings::kFileName = "ad-simulators.json";

// No fallback per key is needed here, because FromJson has already mixed "all" into each stored
// network. The reference points into this settings object and lasts no longer than it.
const NetworkSettings& AdSimulatorSettings::For(std::string_view network) const {
    auto it = networks.find(network);
    return it == networks.end() ? all : it->second;
}

AdSimulatorSettings AdSimulatorSettings::Parse(std::string_view text,
                                               std::vector<std::string>* problems) {
    // With exceptions off, a syntax error comes back as a discarded value, which has to be tested
    // before use.
    json doc = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) {
        Problem(problems, "the settings are not JSON");
        return {};
    }
    return FromJson(doc, problems);
}

AdSimulatorSettings AdSimulatorSettings::FromJson(const json& doc,
                                                  std::vector<std::string>* problems) {
    AdSimulatorSettings out;
    if (!doc.is_object()) {
        Problem(problems, "the settings are not a JSON object");
        return out;
    }
    // "all" has to be complete before any network copies it. The loop below goes in key order,
    // where "MoPub" comes before "all", so this takes a pass of its own.
    if (auto it = doc.find("all"); it != doc.end()) ReadNetwork(*it, out.all, "all", problems);
    for (auto& [key, value] : doc.items()) {
        if (key == "all") continue;
        if (key == "seed") {
            double d = 0;
            // Seeds above 2^53 do not survive a JSON number; whole numbers below it do.
            if (ReadNumber(value, 0, 9007199254740992.0, d, "seed", problems)) {
                // 2.5 passes the range check but is refused here, and the seed stays 0.
                if (d == std::floor(d))
                    out.seed = static_cast<uint64_t>(d);
                else
                    Problem(problems, "seed: expected a whole number, got " + Short(value));
            }
        } else if (key == "callbacks") {
            ReadWord(
                value,
                {std::pair{"worker", CallbackMode::Worker}, std::pair{"free", CallbackMode::Free}},
                out.callbacks, "callbacks", problems);
        } else if (key == "user") {
            // The optional stays unset unless the word is valid; a typo must not count as a choice
            // of auto.
            UserMode mode = UserMode::Auto;
            if (ReadWord(value,
                         {std::pair{"auto", UserMode::Auto}, std::pair{"manual", UserMode::Manual}},
                         mode, "user", problems))
                out.user = mode;
        } else if (IsNetworkName(key)) {
            // Starts from "all", so with {"all": {"fill": 0.9}, "MoPub": {"load_fail_every": 3}}
            // MoPub ends up with fill 0.9 and every third load failing.
            NetworkSettings s = out.all;
            ReadNetwork(value, s, key, problems);
            out.networks[key] = s;
        } else if (Fields().count(key)) {
            // The key is known but in the wrong place. It is not applied, and the message says
            // where it belongs.
            Problem(problems,
                    key + ": a network setting belongs under \"all\" or a network's name");
        } else {
            Problem(problems, key + ": unknown setting");
        }
    }
    return out;
}

// Settles only the shape of the document. Unknown keys and bad values pass through, to be reported
// by FromJson.
json AdSimulatorSettings::CommandLineToJson(std::string_view text,
                                            std::vector<std::string>* problems) {
    json out = json::object();
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t comma = text.find(',', pos);
        std::string_view item =
            text.substr(pos, comma == std::string_view::npos ? text.npos : comma - pos);
        // After the last item the position moves past the end, which stops the loop. A trailing
        // comma leaves one empty item, skipped below.
        pos = comma == std::string_view::npos ? text.size() + 1 : comma + 1;
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
        if (item.empty()) continue;
        // The first "=" splits the item, so any later one belongs to the value. An item starting
        // with "=" has no key and is refused.
        size_t eq = item.find('=');
        if (eq == std::string_view::npos || eq == 0) {
            Problem(problems, "--ad-sim: \"" + std::string(item) + "\" is not key=value");
            continue;
        }
        std::string key(item.substr(0, eq));
        std::string_view raw = item.substr(eq + 1);
        json value;
        double number = 0;
        // The number must use up the whole text. "3x" therefore stays a string, and the reader can
        // complain about it instead of quietly taking 3.
        auto [end, ec] = std::from_chars(raw.data(), raw.data() + raw.size(), number);
        if (!raw.empty() && ec == std::errc() && end == raw.data() + raw.size())
            value = number;
        else if (raw.find(':') != std::string_view::npos) {
            // "load_latency=0.2:1.5" is the range [0.2, 1.5].
            json range = json::array();
            // A part that is not a number is kept as text so that the message can point at it:
            // "load_latency=0.2:x" becomes [0.2, "x"], reported under "all.load_latency[1]".
            size_t colon = raw.find(':');
            for (std::string_view part : {raw.substr(0, colon), raw.substr(colon + 1)}) {
                double d = 0;
                auto [e, c] = std::from_chars(part.data(), part.data() + part.size(), d);
                if (part.empty() || c != std::errc() || e != part.data() + part.size())
                    range.push_back(std::string(part));
                else
                    range.push_back(d);
            }
            value = range;
        } else
            value = std::string(raw);
        // "MoPub.fill=1" goes to the object "MoPub"; without a dot, "fill=0" goes to "all".
        size_t dot = key.find('.');
        std::string group = "all";
        if (dot != std::string::npos) {
            group = key.substr(0, dot);
            key = key.substr(dot + 1);
        } else if (key == "seed" || key == "callbacks" || key == "user") {
            out[key] = value;
            continue;
        }
        // A group seen for the first time is null here and becomes an object on assignment.
        // "seed=1,seed.x=2" finds a number in its place and is refused. If a key is repeated, the
        // last value stays.
        json& target = out[group];
        if (!target.is_null() && !target.is_object()) {
            Problem(problems, "--ad-sim: \"" + group + "\" is a setting, not a network");
            continue;
        }
        target[key] = value;
    }
    return out;
}

// Works two levels deep: objects on both sides are joined key by key, anything else is replaced
// whole. A document that is not an object counts as empty.
json AdSimulatorSettings::Merge(json base, const json& overrides) {
    if (!base.is_object()) base = json::object();
    if (!overrides.is_object()) return base;
    for (auto& [key, value] : overrides.items()) {
        if (value.is_object() && base.contains(key) && base[key].is_object()) {
            for (auto& [k, v] : value.items()) base[key][k] = v;
        } else {
            base[key] = value;
        }
        // A network's own key would beat "all" in FromJson. With {"MoPub": {"fill": 0.5}} in the
        // base and {"all": {"fill": 0}} on top, fill is erased from MoPub, which then inherits 0.
        if (key == "all" && value.is_object()) {
            for (auto& [name, net] : base.items())
                if (IsNetworkName(name) && net.is_object())
                    for (auto& [k, v] : value.items()) net.erase(k);
        }
    }
    return base;
}

// A broken file costs only its own settings: the document stays an empty object, and the command
// line still applies on top of the built-in values.
AdSimulatorSettings AdSimulatorSettings::Resolve(std::string_view fileText,
                                                 std::string_view commandLine,
                                                 std::vector<std::string>* problems) {
    json doc = json::object();
    if (!fileText.empty()) {
        json parsed = json::parse(fileText.begin(), fileText.end(), nullptr, false);
        if (parsed.is_discarded() || !parsed.is_object())
            Problem(problems, "the settings file is not a JSON object; its settings are ignored");
        else
            doc = std::move(parsed);
    }
    if (!commandLine.empty()) doc = Merge(std::move(doc), CommandLineToJson(commandLine, problems));
    return FromJson(doc, problems);
}

// A file that can't be opened is not a problem and reads as empty text, leaving the command line
// and the built-in values.
AdSimulatorSettings AdSimulatorSettings::Load(const std::string& filePath,
                                              std::string_view commandLine) {
    std::vector<std::string> problems;
    std::string text;
    if (!filePath.empty()) {
        std::ifstream in(filePath, std::ios::binary);
        if (in) {
            std::ostringstream buffer;
            buffer << in.rdbuf();
            text = buffer.str();
            // An empty file says nothing; it is not a broken one.
            if (text.find_first_not_of(" \t\r\n") == std::string::npos) text.clear();
        }
    }
    AdSimulatorSettings out = Resolve(text, commandLine, &problems);
    // The message text is part of the key, so loading again with the same mistake does not repeat
    // the warning, while a new mistake still gets one.
    for (auto& p : problems)
        if (Engine::Console::FirstTime("ad-sim-settings:" + p))
            Engine::Console::LogWarning("Advert simulator settings (" + filePath + "): " + p +
                                        " (the built-in value is used)");
    return out;
}

}  // namespace Platform::Ads
