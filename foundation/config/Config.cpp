#include "foundation/config/Config.h"

#include <cmath>
#include <stdexcept>

#include "foundation/logger/Log.h"
#include "foundation/reflection/ClassRegistry.h"

namespace Talvane::Config {
namespace {
// The JSON library turns a number written with a fraction or an exponent into an integer field
// by a plain cast, undefined beyond the field's range. The node's own written form (`shape`)
// says which fields are integers: such a number must fit them (32 bits, as every integer field
// of a node is). Where the form says nothing (the elements of a list that is empty by default,
// an optional field not set), the number must fit both kinds, signed and unsigned.
bool FloatsFitIntegerFields(const nlohmann::json& input, const nlohmann::json* shape) {
    if (input.is_object()) {
        const bool known = shape && shape->is_object();
        for (const auto& [key, value] : input.items()) {
            const nlohmann::json* inner = nullptr;
            if (known) {
                auto it = shape->find(key);
                if (it == shape->end()) continue;  // not a field: never read
                if (!it->is_null()) inner = &*it;  // null: an optional field not set
            }
            if (!FloatsFitIntegerFields(value, inner)) return false;
        }
        return true;
    }
    if (input.is_array()) {
        const nlohmann::json* element =
            shape && shape->is_array() && !shape->empty() ? &shape->front() : nullptr;
        for (const auto& e : input)
            if (!FloatsFitIntegerFields(e, element)) return false;
        return true;
    }
    if (!input.is_number_float()) return true;
    const double whole = std::trunc(input.get<double>());
    const bool fitsSigned = whole >= -2147483648.0 && whole <= 2147483647.0;
    const bool fitsUnsigned = whole >= 0.0 && whole <= 4294967295.0;
    if (!shape) return fitsSigned && fitsUnsigned;
    if (!shape->is_number_integer()) return true;
    return shape->is_number_unsigned() ? fitsUnsigned : fitsSigned;
}
}  // namespace

const nlohmann::json* Config::Find(std::string_view key) const {
    const nlohmann::json* at = &tree_;
    size_t start = 0;
    while (start <= key.size()) {
        size_t slash = key.find('/', start);
        std::string_view part = key.substr(
            start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (!at->is_object()) return nullptr;
        auto it = at->find(part);
        if (it == at->end()) return nullptr;
        at = &*it;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return at;
}

nlohmann::json Config::Subtree(std::string_view key) const {
    const nlohmann::json* value = Find(key);
    return value ? *value : nlohmann::json();
}

void Config::Read(ConfigNode& node, std::string_view key) const {
    const nlohmann::json* value = Find(key);
    if (!value) {
        Log::InfoFormat("Could not find property tree data under {0}. Defaulting values!", key);
        node.ReadJson(nlohmann::json::object());
    } else {
        try {
            nlohmann::json shape;
            node.WriteJson(shape);
            if (!FloatsFitIntegerFields(*value, &shape))
                throw std::out_of_range("a number does not fit the integer field it is given to");
            node.ReadJson(*value);
        } catch (const std::exception& e) {
            // The stack is not available in C++; the exception's class and text say where.
            Log::ErrorFormat(
                "Error while deserializing config for key {0}:\n{1}\n{2}\n{3}. Defaulting values",
                std::vector<Log::Value>{std::string(key), Reflection::FullName(typeid(e)),
                                        std::string(e.what()), std::string()});
            node.ReadJson(nlohmann::json::object());
        }
    }
    node.Validate();
}

void Config::ReportIncompatible(std::type_index requested, std::type_index cached) {
    Log::ErrorFormat(
        "Requested property tree as type '{0}' is incompatible with instance cache (type '{1}'). "
        "This error might be caused because an incorrect type or property tree key was selected "
        "for getting a deserialized property tree from Config.",
        Reflection::FullName(requested), Reflection::FullName(cached));
}

void Config::Update(nlohmann::json tree) {
    tree_ = tree.is_object() ? std::move(tree) : nlohmann::json::object();
    for (auto& [key, entry] : cache_) {
        auto node = entry.node.lock();
        if (!node) continue;
        nlohmann::json source = Subtree(key);
        if (source == entry.source) continue;
        entry.source = std::move(source);
        Read(*node, key);
        if (node->WantsExternalUpdates()) node->SignalExternalUpdate();
    }
    std::erase_if(cache_, [](const auto& kv) { return kv.second.node.expired(); });
}

}  // namespace Talvane::Config
