#include "foundation/config/Config.h"

#include "foundation/logger/Log.h"
#include "foundation/reflection/ClassRegistry.h"

namespace Talvane::Config {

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
