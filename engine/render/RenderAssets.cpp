// Asset database loaders for the render data: images and material files.
//
// A material file ("materials/Skirt.material.json"):
//
//     {
//       "shader": "Lit",                         // default "Lit"
//       "renderQueue": 2000,                     // default 2000; transparent things 3000
//       "colors": { "_BaseColor": "#FF8FB1" },  // [r, g, b(, a)] or "#RRGGBB(AA)"
//       "floats": { "_OverrideFlash": 0 },
//       "textures": { "_BaseMap": "textures/Skirt.png" }
//     }
//
// Images (".png", ".jpg", ".jpeg") that are missing or cannot be decoded are logged once with
// their path and load as the magenta placeholder, so a scene still runs and shows the gap;
// a malformed material file is a ContentError like every other content file.

#include <memory>
#include <string>

#include "engine/core/Console.h"
#include "engine/core/ContentError.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/ContentParse.h"
#include "engine/data/JsonFieldReader.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"

namespace Engine {
namespace {

std::shared_ptr<Asset> LoadImage(const AssetSource& src) {
    if (!src.packed) return Texture::Load(src.fullPath);
    std::string why;
    auto bytes = reinterpret_cast<const uint8_t*>(src.packed->data());
    if (auto texture = Texture::Decode(bytes, src.packed->size(), &why)) return texture;
    if (Console::FirstTime("texture:" + src.path))
        Console::LogError("Texture could not be loaded: " + src.path + " (" + why + ")");
    return std::make_shared<Texture>(*Texture::Placeholder());
}

const AssetLoaderRegistrar kPng{"Texture", ".png", LoadImage,
                                AssetDatabase::WhenMissing::CallLoader};
const AssetLoaderRegistrar kJpg{"Texture", ".jpg", LoadImage,
                                AssetDatabase::WhenMissing::CallLoader};
const AssetLoaderRegistrar kJpeg{"Texture", ".jpeg", LoadImage,
                                 AssetDatabase::WhenMissing::CallLoader};

// Calls `each(name, reader)` for every member of the object at `key`, so values are read and
// reported through the same field reader scenes use.
template <class Each>
void ForEachMember(const AssetSource& src, const Json& doc, const char* key, Each each) {
    const Json* members = ContentParse::OptionalOf(src.path, "", doc, key, Json::value_t::object);
    if (!members) return;
    JsonFieldReader::Context ctx;
    ctx.file = src.path;
    ctx.typeName = "Material";
    JsonFieldReader reader(*members, std::string("/") + key, ctx);
    for (auto it = members->begin(); it != members->end(); ++it) each(it.key(), reader);
    reader.Finish();
}

std::shared_ptr<Asset> LoadMaterial(const AssetSource& src) {
    const Json doc = ContentParse::ParseJson(src.path, src.ReadText());
    if (!doc.is_object())
        throw ContentError(src.path, "",
                           std::string("expected an object, found ") + DescribeJsonType(doc));
    ContentParse::CheckKeys(src.path, "", doc,
                            {"shader", "renderQueue", "colors", "floats", "textures"});
    auto material = std::make_shared<Material>();
    if (doc.contains("shader"))
        material->SetShader(ContentParse::RequireString(src.path, "/shader", doc, "shader"));
    if (const Json* q = ContentParse::OptionalOf(src.path, "", doc, "renderQueue",
                                                 Json::value_t::number_integer);
        q)
        material->renderQueue = q->get<int>();

    ForEachMember(src, doc, "colors", [&](const std::string& name, JsonFieldReader& r) {
        Color c = Color::White();
        r.Field(name.c_str(), c);
        material->SetColor(name, c);
    });
    ForEachMember(src, doc, "floats", [&](const std::string& name, JsonFieldReader& r) {
        float f = 0;
        r.Field(name.c_str(), f);
        material->SetFloat(name, f);
    });
    ForEachMember(src, doc, "textures", [&](const std::string& name, JsonFieldReader& r) {
        std::string path;
        r.Field(name.c_str(), path);
        material->SetTexture(name, AssetDatabase::Load<Texture>(path));
    });
    return material;
}

const AssetLoaderRegistrar kMaterial{"Material", ".material.json", LoadMaterial};

}  // namespace
}  // namespace Engine
