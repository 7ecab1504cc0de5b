/*
 * Converts data assets to and from their JSON file form. Loading goes from the registered loader
 * to Read, which finds the type by name, creates an instance and lets JsonFieldReader fill it;
 * Save runs the opposite way through Write. Both directions rely on the type having been
 * registered with TypeRegistry.
 */
#include "engine/data/DataAsset.h"

#include <typeindex>

#include "engine/core/ContentError.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/ContentParse.h"
#include "engine/data/JsonFieldReader.h"
#include "engine/data/JsonFieldWriter.h"

namespace Engine {
namespace {
const AssetLoaderRegistrar kLoader{
    "DataAsset", ".asset.json", [](const AssetSource& src) {
        return std::static_pointer_cast<Asset>(DataAsset::Read(src.path, src.ReadText()));
    }};
}  // namespace

std::string_view DataAsset::TypeName() const {
    // typeid on the dereferenced object gives the most derived class, so a call through a
    // DataAsset reference finds the subclass's entry.
    const TypeInfo* info = TypeRegistry::Find(std::type_index(typeid(*this)));
    return info ? std::string_view(info->name) : std::string_view();
}

Json DataAsset::Write(DataAsset& asset) {
    Json out = Json::object();
    out["type"] = std::string(asset.TypeName());
    if (!asset.name().empty()) out["name"] = asset.name();
    Json fields = Json::object();
    JsonFieldWriter::Context ctx;
    ctx.what = asset.path().empty() ? asset.name() : asset.path();
    JsonFieldWriter writer(fields, ctx);
    writer.Write(asset);
    if (!fields.empty()) out["fields"] = std::move(fields);
    return out;
}

std::shared_ptr<DataAsset> DataAsset::Read(const std::string& path, std::string_view text) {
    Json doc = ContentParse::ParseJson(path, text);
    if (!doc.is_object())
        throw ContentError(path, "",
                           std::string("expected an object, found ") + DescribeJsonType(doc));
    ContentParse::CheckKeys(path, "", doc, {"type", "name", "fields"});
    const std::string type = ContentParse::RequireString(path, "/type", doc, "type");
    const TypeInfo* info = TypeRegistry::Find(type);
    // The category test also guards the cast below: createObject returns an untyped pointer, and
    // entries made by DataAssetRegistrar hold a DataAsset there.
    if (!info || info->category != "dataasset" || !info->createObject)
        throw ContentError(path, "/type", "unknown data asset type '" + type + "'");
    auto asset = std::static_pointer_cast<DataAsset>(info->createObject());
    if (auto it = doc.find("name"); it != doc.end()) {
        if (!it->is_string())
            throw ContentError(path, "/name",
                               std::string("expected a string, found ") + DescribeJsonType(*it));
        asset->SetName(it->get<std::string>());
    }
    if (auto it = doc.find("fields"); it != doc.end()) {
        JsonFieldReader::Context ctx;
        ctx.file = path;
        // The registry's name is used here, which may differ from the file's "type" when that is a
        // former name.
        ctx.typeName = info->name;
        JsonFieldReader reader(*it, "/fields", ctx);
        reader.Read(*asset);
    }
    return asset;
}

void DataAsset::Save(DataAsset& asset, const std::string& fullPath) {
    // Write and dump finish before the file function is called, so an exception while converting
    // leaves an existing file untouched.
    AssetDatabase::WriteTextAtomically(fullPath, Write(asset).dump(2) + "\n");
}

}  // namespace Engine
