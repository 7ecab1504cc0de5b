/*
 * Builds a controller from JSON text and resolves the names in it to indices on the way. The order
 * matters: parameters are read first because transition conditions look them up, and in a layer
 * the states come before the default state and the transitions that name them. The Reader helpers
 * check the values and throw a ContentError with the file and the place, so a load ends in a
 * complete controller or an exception, never a half-filled one. Loading from a file goes through
 * the same parser, as does the loader registered for the asset database.
 */
#include "engine/anim/AnimatorController.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/ContentError.h"
#include "engine/data/AssetDatabase.h"

namespace Engine {

// An exact, case-sensitive search; -1 means not found. AnimatorTransition::from uses -1 for "any
// state", so a failed search must be rejected before the result is stored there.
int AnimatorLayer::FindState(std::string_view n) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == n) return int(i);
    return -1;
}

// Also used while loading, on the list filled so far, to catch repeated names. The index stays
// right only while `parameters` keeps its order.
int AnimatorController::FindParameter(std::string_view n) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == n) return int(i);
    return -1;
}

namespace {
using nlohmann::json;

// Typed access to JSON values. It keeps a reference to the file name, so that string must outlive
// it. `place` is the path shown in errors, such as layers[0].states[2].name.
struct Reader {
    const std::string& file;
    // Marked noreturn because ParseType and ParseMode end in this call without returning a value.
    [[noreturn]] void Fail(const std::string& place, const std::string& why) const {
        throw ContentError(file, place, why);
    }
    const json& Need(const json& o, const char* key, const std::string& place) const {
        auto it = o.find(key);
        if (it == o.end()) Fail(place, std::string("lacks \"") + key + "\"");
        return *it;
    }
    // An optional key that is absent gives an empty string, so callers can't tell it from a
    // written "". A value of another type, null included, fails even when the key is optional.
    std::string String(const json& o, const char* key, const std::string& place,
                       bool required = true) const {
        auto it = o.find(key);
        if (it == o.end()) {
            if (required) Fail(place, std::string("lacks \"") + key + "\"");
            return {};
        }
        if (!it->is_string()) Fail(place + "." + key, "must be a string");
        return it->get<std::string>();
    }
    // The fallback is returned unchecked, so it has to satisfy the caller's range itself.
    float Number(const json& o, const char* key, const std::string& place, float fallback,
                 bool nonNegative = false) const {
        auto it = o.find(key);
        if (it == o.end()) return fallback;
        if (!it->is_number()) Fail(place + "." + key, "must be a number");
        // Checked after the narrowing to float: a number such as 1e39 fits a double but not a
        // float.
        float v = it->get<float>();
        if (!std::isfinite(v) || (nonNegative && v < 0.0f))
            Fail(place + "." + key,
                 nonNegative ? "must be a finite number of at least 0" : "must be a finite number");
        return v;
    }
    // Strict about the type: 0 and 1 are refused, not read as false and true.
    bool Bool(const json& o, const char* key, const std::string& place, bool fallback) const {
        auto it = o.find(key);
        if (it == o.end()) return fallback;
        if (!it->is_boolean()) Fail(place + "." + key, "must be true or false");
        return it->get<bool>();
    }
    // An absent key yields a shared empty array, so callers loop over the result without a special
    // case. Otherwise the reference points into the parsed document and is good only as long as
    // that lives.
    const json& Array(const json& o, const char* key, const std::string& place) const {
        static const json empty = json::array();
        auto it = o.find(key);
        if (it == o.end()) return empty;
        if (!it->is_array()) Fail(place + "." + key, "must be an array");
        return *it;
    }
};

AnimatorParameterType ParseType(const Reader& r, const std::string& s, const std::string& place) {
    if (s == "Float") return AnimatorParameterType::Float;
    if (s == "Int") return AnimatorParameterType::Int;
    if (s == "Bool") return AnimatorParameterType::Bool;
    if (s == "Trigger") return AnimatorParameterType::Trigger;
    r.Fail(place, "has type '" + s + "'; expected Float, Int, Bool or Trigger");
}

AnimatorConditionMode ParseMode(const Reader& r, const std::string& s, const std::string& place) {
    if (s == "If") return AnimatorConditionMode::If;
    if (s == "IfNot") return AnimatorConditionMode::IfNot;
    if (s == "Greater") return AnimatorConditionMode::Greater;
    if (s == "Less") return AnimatorConditionMode::Less;
    if (s == "Equals") return AnimatorConditionMode::Equals;
    if (s == "NotEqual") return AnimatorConditionMode::NotEqual;
    r.Fail(place, "has mode '" + s + "'; expected If, IfNot, Greater, Less, Equals or NotEqual");
}
}  // namespace

// Keys that are not looked up below are ignored, so a misspelt optional key silently leaves its
// default in place.
std::shared_ptr<AnimatorController> AnimatorController::LoadFromText(std::string_view text,
                                                                     const std::string& file) {
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::exception& e) {
        // Also a number too large for a double, which the library reports as out of range.
        throw ContentError(file, "", std::string("is not valid JSON: ") + e.what());
    }
    Reader r{file};
    if (!doc.is_object()) r.Fail("", "must hold a JSON object");
    auto c = std::make_shared<AnimatorController>();
    c->SetPath(file);

    const json& params = r.Array(doc, "parameters", "");
    for (size_t i = 0; i < params.size(); ++i) {
        std::string place = "parameters[" + std::to_string(i) + "]";
        const json& p = params[i];
        if (!p.is_object()) r.Fail(place, "must be an object");
        AnimatorParameter ap;
        ap.name = r.String(p, "name", place);
        if (ap.name.empty()) r.Fail(place + ".name", "must not be empty");
        // Tested before the new parameter is added, so it can't match itself. Names must be unique
        // because conditions find parameters by name.
        if (c->FindParameter(ap.name) >= 0) r.Fail(place, "repeats the name '" + ap.name + "'");
        ap.type = ParseType(r, r.String(p, "type", place), place + ".type");
        // Either a boolean or a number is accepted whatever the type: true becomes 1, and a number
        // is kept as written, without rounding for an Int. Without the key the value stays 0.
        if (auto it = p.find("default"); it != p.end()) {
            if (it->is_boolean())
                ap.defaultValue = it->get<bool>() ? 1.0f : 0.0f;
            else
                ap.defaultValue = r.Number(p, "default", place, 0.0f);
        }
        c->parameters.push_back(std::move(ap));
    }

    const json& layers = r.Array(doc, "layers", "");
    // Parameters may be left out, but a controller without a layer is refused.
    if (layers.empty()) r.Fail("layers", "must hold at least one layer");
    for (size_t li = 0; li < layers.size(); ++li) {
        std::string lplace = "layers[" + std::to_string(li) + "]";
        const json& l = layers[li];
        if (!l.is_object()) r.Fail(lplace, "must be an object");
        AnimatorLayer layer;
        layer.name = r.String(l, "name", lplace, false);
        const json& states = r.Array(l, "states", lplace);
        if (states.empty()) r.Fail(lplace + ".states", "must hold at least one state");
        for (size_t si = 0; si < states.size(); ++si) {
            std::string place = lplace + ".states[" + std::to_string(si) + "]";
            const json& s = states[si];
            if (!s.is_object()) r.Fail(place, "must be an object");
            AnimatorState st;
            st.name = r.String(s, "name", place);
            // "Any" is reserved: as a transition's source it stands for every state, so a state of
            // that name could not be addressed.
            if (st.name.empty() || st.name == "Any")
                r.Fail(place + ".name", "must be a name other than \"Any\"");
            if (layer.FindState(st.name) >= 0)
                r.Fail(place, "repeats the state name '" + st.name + "'");
            st.length = r.Number(s, "length", place, 1.0f, true);
            st.speed = r.Number(s, "speed", place, 1.0f, true);
            st.loop = r.Bool(s, "loop", place, false);
            const json& events = r.Array(s, "events", place);
            for (size_t ei = 0; ei < events.size(); ++ei) {
                std::string eplace = place + ".events[" + std::to_string(ei) + "]";
                const json& e = events[ei];
                if (!e.is_object()) r.Fail(eplace, "must be an object");
                AnimationEvent ev;
                ev.time = r.Number(e, "time", eplace, 0.0f, true);
                // The small tolerance lets an event sit at the very end despite rounding: with
                // length 0.3, a time of 0.3000005 passes and 0.31 fails.
                if (ev.time > st.length + 1e-6f)
                    r.Fail(eplace + ".time", "lies beyond the state's length");
                ev.functionName = r.String(e, "function", eplace);
                if (ev.functionName.empty()) r.Fail(eplace + ".function", "must not be empty");
                ev.parameter = r.String(e, "parameter", eplace, false);
                st.events.push_back(std::move(ev));
            }
            // Stable, so events at the same time keep their order in the file.
            std::stable_sort(st.events.begin(), st.events.end(),
                             [](const auto& a, const auto& b) { return a.time < b.time; });
            layer.states.push_back(std::move(st));
        }
        // Without a name the first state is the default, which exists because an empty state list
        // was refused above. An unknown name gives -1 and fails.
        std::string def = r.String(l, "defaultState", lplace, false);
        layer.defaultState = def.empty() ? 0 : layer.FindState(def);
        if (layer.defaultState < 0)
            r.Fail(lplace + ".defaultState", "names no state: '" + def + "'");

        // Collected apart so that "Any" transitions come first wherever they stand in the file,
        // each group keeping its own order. Shown to Exit, Any to Fail, Exit to Hidden is stored
        // as Any to Fail, Shown to Exit, Exit to Hidden.
        std::vector<AnimatorTransition> any, fromStates;
        const json& transitions = r.Array(l, "transitions", lplace);
        for (size_t ti = 0; ti < transitions.size(); ++ti) {
            std::string place = lplace + ".transitions[" + std::to_string(ti) + "]";
            const json& t = transitions[ti];
            if (!t.is_object()) r.Fail(place, "must be an object");
            AnimatorTransition tr;
            std::string from = r.String(t, "from", place);
            std::string to = r.String(t, "to", place);
            // Here -1 can mean "Any" or an unknown name, so the check below looks at the text as
            // well as the index.
            tr.from = from == "Any" ? -1 : layer.FindState(from);
            if (from != "Any" && tr.from < 0)
                r.Fail(place + ".from", "names no state: '" + from + "'");
            // "Any" fails as a target, since no state can bear that name.
            tr.to = layer.FindState(to);
            if (tr.to < 0) r.Fail(place + ".to", "names no state: '" + to + "'");
            tr.hasExitTime = r.Bool(t, "hasExitTime", place, false);
            tr.exitTime = r.Number(t, "exitTime", place, 1.0f, true);
            tr.duration = r.Number(t, "duration", place, 0.0f, true);
            tr.canTransitionToSelf = r.Bool(t, "canTransitionToSelf", place, false);
            const json& conds = r.Array(t, "conditions", place);
            for (size_t ci = 0; ci < conds.size(); ++ci) {
                std::string cplace = place + ".conditions[" + std::to_string(ci) + "]";
                const json& cj = conds[ci];
                if (!cj.is_object()) r.Fail(cplace, "must be an object");
                AnimatorCondition cond;
                cond.parameter = r.String(cj, "parameter", cplace);
                // Stored as an index so that the name need not be searched again; reordering or
                // removing parameters after the load would make it point at the wrong one.
                cond.parameterIndex = c->FindParameter(cond.parameter);
                if (cond.parameterIndex < 0)
                    r.Fail(cplace + ".parameter", "names no parameter: '" + cond.parameter + "'");
                cond.mode = ParseMode(r, r.String(cj, "mode", cplace), cplace + ".mode");
                cond.threshold = r.Number(cj, "threshold", cplace, 0.0f);
                auto type = c->parameters[size_t(cond.parameterIndex)].type;
                // Bools and triggers take only If and IfNot, numbers only the four comparisons.
                // Greater on a Bool gives flag true and flagMode false, If on a Float the reverse;
                // both mismatches are refused.
                const bool flag =
                    type == AnimatorParameterType::Bool || type == AnimatorParameterType::Trigger;
                const bool flagMode = cond.mode == AnimatorConditionMode::If ||
                                      cond.mode == AnimatorConditionMode::IfNot;
                if (flag != flagMode)
                    r.Fail(cplace + ".mode", "does not fit the type of '" + cond.parameter + "'");
                tr.conditions.push_back(std::move(cond));
            }
            // With neither, the transition would have nothing to wait for.
            if (!tr.hasExitTime && tr.conditions.empty())
                r.Fail(place, "needs a condition or an exit time");
            (tr.from < 0 ? any : fromStates).push_back(std::move(tr));
        }
        layer.transitions = std::move(any);
        layer.transitions.insert(layer.transitions.end(), fromStates.begin(), fromStates.end());
        c->layers.push_back(std::move(layer));
    }
    return c;
}

// Opened in binary so the parser gets the bytes as stored, without newline translation. The path
// doubles as the file name in errors.
std::shared_ptr<AnimatorController> AnimatorController::LoadFromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ContentError(path, "", "cannot be opened");
    std::stringstream ss;
    ss << in.rdbuf();
    return LoadFromText(ss.str(), path);
}

std::shared_ptr<AnimatorController> AnimatorController::Load(const std::string& contentPath) {
    return AssetDatabase::Load<AnimatorController>(contentPath);
}

namespace {
// Ties the asset type name and the file suffix to a loader that runs LoadFromText on the source's
// text. A ContentError from the parser is not caught here and passes on to whoever asked for the
// asset.
const AssetLoaderRegistrar kLoader{AnimatorController::kAssetTypeName, ".animator.json",
                                   [](const AssetSource& src) -> std::shared_ptr<Asset> {
                                       auto c = AnimatorController::LoadFromText(src.ReadText(),
                                                                                 src.path);
                                       c->SetPath(src.path);
                                       return c;
                                   }};
}  // namespace

}  // namespace Engine
