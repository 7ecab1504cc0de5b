#pragma once
// The parsed configuration document: a JSON property tree, and the nodes read from it. A node
// asked for twice is the same object while someone holds it (the cache holds nodes weakly).
// Keys may be paths with "/" ("servicesFacade/servicesConfig/assetsServiceType"); a key with
// dots ("core.default_pp_screen") is one key. Main thread.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>

#include <nlohmann/json.hpp>

#include "foundation/config/ConfigNode.h"

namespace Talvane::Config {

class Config {
public:
    Config() = default;
    explicit Config(nlohmann::json tree) : tree_(std::move(tree)) {}

    const nlohmann::json& PropertyTree() const { return tree_; }
    bool ContainsPropertyTreeKey(std::string_view key) const { return Find(key) != nullptr; }
    // The value under `key`, or null when there is none.
    const nlohmann::json* Find(std::string_view key) const;
    // The value under `key` as a T; `defaultValue` when it is missing or of another type.
    template <class T>
    T GetProperty(std::string_view key, T defaultValue) const {
        const nlohmann::json* value = Find(key);
        if (!value) return defaultValue;
        try {
            return value->get<T>();
        } catch (const nlohmann::json::exception&) {
            return defaultValue;
        }
    }
    std::string GetProperty(std::string_view key, const char* defaultValue) const {
        return GetProperty<std::string>(key, defaultValue);
    }

    // Never null: a missing subtree or one that cannot be read gives a node with its
    // constructor defaults (and a log line saying so).
    template <class T>
    std::shared_ptr<T> GetDeserializedPropertyTree(std::string_view key) {
        static_assert(std::is_base_of_v<ConfigNode, T>);
        return std::static_pointer_cast<T>(
            Deserialize(key, typeid(T), [] { return std::make_shared<T>(); }));
    }

    // Replaces the document. Every live node whose subtree changed is read again in place and
    // signals UpdatedExternally, so services that hold it see the new content.
    void Update(nlohmann::json tree);

private:
    struct Entry {
        std::weak_ptr<ConfigNode> node;
        std::type_index type = typeid(void);
        nlohmann::json source;  // the subtree the node was read from (null when missing)
    };
    template <class F>
    std::shared_ptr<ConfigNode> Deserialize(std::string_view key, std::type_index type, F make) {
        if (auto it = cache_.find(key); it != cache_.end()) {
            if (auto node = it->second.node.lock()) {
                if (it->second.type == type) return node;
                ReportIncompatible(type, it->second.type);
            }
        }
        std::shared_ptr<ConfigNode> node = make();
        Read(*node, key);
        cache_[std::string(key)] = Entry{node, type, Subtree(key)};
        return node;
    }
    void Read(ConfigNode& node, std::string_view key) const;
    nlohmann::json Subtree(std::string_view key) const;
    static void ReportIncompatible(std::type_index requested, std::type_index cached);

    nlohmann::json tree_ = nlohmann::json::object();
    std::map<std::string, Entry, std::less<>> cache_;
};

}  // namespace Talvane::Config
