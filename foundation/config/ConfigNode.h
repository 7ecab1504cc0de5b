#pragma once
// Base of every configuration node: one service's settings, read from the JSON object under
// the node's key in the framework's configuration document. A node's field names are its JSON
// keys; a field the document lacks keeps the value the node's constructor gives it.
//
//     class CrossPromoConfigNode : public Talvane::Config::ConfigNode {
//     public:
//         std::string waterfallsSource;
//         int32_t maximumConcurrentDownloads = 3;
//         std::string Key() const override { return "CrossPromo"; }
//         TALVANE_CONFIG_NODE_FIELDS(CrossPromoConfigNode, waterfallsSource,
//                                    maximumConcurrentDownloads)
//     };
//
// Nested records use NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT the same way.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Event.h"

namespace Talvane::Google::Sheets {

class GoogleSheetsCache {
public:
    std::string url;
    std::vector<std::string> sheetsNames;
    std::vector<std::string> sheetsGuids;
    std::string preferredSheet;

    // The guid at the first index where the name is `preferredSheet`; empty when none.
    std::string PreferredSheetGuid() const;

    NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(GoogleSheetsCache, url, sheetsNames, sheetsGuids,
                                                preferredSheet)
};

}  // namespace Talvane::Google::Sheets

namespace Talvane::Config {

class ConfigNode {
public:
    virtual ~ConfigNode() = default;

    bool useThisConfig = true;
    bool isUpToDateWithConfig = true;
    std::string cachedValue;
    Google::Sheets::GoogleSheetsCache googleSheetsCache;

    // Raised after the node's content was changed from outside (a patch to the live document).
    Engine::Event<> UpdatedExternally;

    virtual std::string Key() const = 0;
    virtual bool SupportsCache() const { return true; }
    virtual bool SupportsGoogleSheets() const { return false; }
    virtual void OnWillSerialize() {}
    virtual void OnDeserialization(const void* sender) {}
    virtual bool IsValid() const { return true; }
    // Corrects stale content; true when something was corrected.
    virtual bool Validate() { return false; }
    virtual void OnOwnerContainerUpdated() {}
    virtual void OnContentExternallyUpdated() {}
    virtual bool WantsExternalUpdates() const { return true; }

    void SignalExternalUpdate() {
        OnContentExternallyUpdated();
        UpdatedExternally.Invoke();
    }

    // Replaces every field from `json` (an object); fields it lacks take the constructor's
    // values. Throws on a field of the wrong JSON type, leaving the node unchanged.
    virtual void ReadJson(const nlohmann::json& json) = 0;
    virtual void WriteJson(nlohmann::json& json) const = 0;
};

// The engine-side extension point of a node (merging extra settings into it). Kept for the
// document format; nothing in this program extends a node.
class ConfigNodeExtension {
public:
    virtual ~ConfigNodeExtension() = default;
    virtual const std::type_info& ExtendedType() const = 0;
    virtual void MergeTo(ConfigNode& node) = 0;
};

}  // namespace Talvane::Config

#define TALVANE_CONFIG_FIELD_COPY(field) this->field = std::move(read.field);
// Inside a node class: JSON reading and writing of the listed fields.
#define TALVANE_CONFIG_NODE_FIELDS(Type, ...)                                             \
    NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(Type, __VA_ARGS__)                        \
    void ReadJson(const nlohmann::json& json) override {                                  \
        Type read;                                                                        \
        from_json(json, read);                                                            \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(TALVANE_CONFIG_FIELD_COPY, __VA_ARGS__)) \
    }                                                                                     \
    void WriteJson(nlohmann::json& json) const override {                                 \
        to_json(json, *this);                                                             \
    }
