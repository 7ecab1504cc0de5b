#pragma once
// Reflective data assets: skins, world colours, level templates, tuning values. A subclass
// declares its fields once, like a component, and registers its name:
//
//     class WorldColors : public Engine::DataAsset {
//     public:
//         Engine::Color fogColor;
//         void Reflect(Engine::FieldVisitor& v) override { v.Field("fogColor", fogColor); }
//     };
//     BILLOW_DATA_ASSET(WorldColors);   // in its .cpp
//
// A data asset file ("worlds/Blue.asset.json"):
//
//     { "type": "WorldColors", "fields": { "fogColor": "#7FB2FF" } }
//
// "type" is the registered name (current or former); "fields" is optional and missing fields
// keep their defaults; an optional "name" replaces the default name (the file name without
// its extensions). Fields may refer to other assets by path; references to objects are
// refused (a data asset holds none).

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Asset.h"
#include "engine/core/TypeRegistry.h"
#include "engine/data/Json.h"

namespace Engine {

class FieldVisitor;

class DataAsset : public Asset {
public:
    static constexpr const char* kAssetTypeName = "DataAsset";
    virtual void Reflect(FieldVisitor& visitor) {}
    // The registered type name, empty when unregistered.
    std::string_view TypeName() const;

    // The asset in the file form above.
    static Json Write(DataAsset& asset);
    // Reads a data asset file's text; `path` names it in errors.
    static std::shared_ptr<DataAsset> Read(const std::string& path, std::string_view text);
    // Writes the asset to a file (through a temporary file); ContentError on failure.
    static void Save(DataAsset& asset, const std::string& fullPath);
};

template <class T>
struct DataAssetRegistrar {
    explicit DataAssetRegistrar(std::string name, std::vector<std::string> former = {}) {
        TypeInfo info;
        info.name = std::move(name);
        info.formerNames = std::move(former);
        info.type = typeid(T);
        // Through the base first, so the stored void pointer is a DataAsset*.
        info.createObject = [] {
            return std::static_pointer_cast<void>(
                std::shared_ptr<DataAsset>(std::make_shared<T>()));
        };
        info.category = "dataasset";
        TypeRegistry::Register(std::move(info));
    }
};

}  // namespace Engine

#define BILLOW_DATA_ASSET_NAMED(Type, Name)                                                        \
    static const ::Engine::DataAssetRegistrar<Type> BILLOW_CONCAT(billowDataAsset_, __COUNTER__) { \
        Name                                                                                       \
    }
#define BILLOW_DATA_ASSET(Type) BILLOW_DATA_ASSET_NAMED(Type, #Type)
