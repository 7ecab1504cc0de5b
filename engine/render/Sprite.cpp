/*
 * Reads sprite and atlas files and turns their pixel rectangles into texture coordinates. The two
 * registrars connect the asset database to SpriteAtlas::Load and Sprite::LoadFile; a sprite file
 * may in turn load an atlas through the database and pick one entry. Both loaders throw on any
 * problem inside a try block and end in one catch, which logs once and falls back to the
 * placeholder, so callers get an object and not null. The default atlas sits in one slot, filled
 * on first use.
 */
#include "engine/render/Sprite.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/Console.h"
#include "engine/data/AssetDatabase.h"
#include "engine/io/Paths.h"

namespace Engine {
namespace {
// Loaders of the asset database, so content files can name sprites and atlases by path. A
// missing file draws as the placeholder (reported once), like a missing image.
const AssetLoaderRegistrar kAtlasLoader{"SpriteAtlas", ".atlas.json",
                                        [](const AssetSource& src) -> std::shared_ptr<Asset> {
                                            auto atlas = SpriteAtlas::Load(src.fullPath);
                                            // Load has set the full file path; this replaces it
                                            // with the path the database knows the asset by.
                                            atlas->SetPath(src.path);
                                            return atlas;
                                        },
                                        AssetDatabase::WhenMissing::CallLoader};
const AssetLoaderRegistrar kSpriteLoader{"Sprite", ".sprite.json",
                                         [](const AssetSource& src) -> std::shared_ptr<Asset> {
                                             return Sprite::LoadFile(src.path, src.fullPath);
                                         },
                                         AssetDatabase::WhenMissing::CallLoader};

// Holds the one atlas that Default and SetDefault share; being local to the function, it exists
// before its first use.
std::shared_ptr<SpriteAtlas>& DefaultSlot() {
    static std::shared_ptr<SpriteAtlas> atlas;
    return atlas;
}
}  // namespace

Vector2 Sprite::uvMin() const {
    // Avoids dividing by zero. Together with uvMax this yields the whole range 0 to 1. Otherwise a
    // rectangle at x 64, 32 wide, in a texture 256 wide runs from 0.25 to 0.375.
    if (!texture || texture->width() == 0 || texture->height() == 0) return {0, 0};
    return {rect.x / texture->width(), rect.y / texture->height()};
}
Vector2 Sprite::uvMax() const {
    if (!texture || texture->width() == 0 || texture->height() == 0) return {1, 1};
    return {(rect.x + rect.width) / texture->width(), (rect.y + rect.height) / texture->height()};
}

std::shared_ptr<Sprite> Sprite::FromTexture(std::shared_ptr<Texture> t) {
    auto s = std::make_shared<Sprite>();
    // The size must be read before the next line moves the texture away. A null texture leaves the
    // sprite with its default rectangle.
    if (t) s->rect = {0, 0, float(t->width()), float(t->height())};
    s->texture = std::move(t);
    return s;
}

std::shared_ptr<Sprite> Sprite::Placeholder() {
    // Built once and shared by all callers, so code that needs to change it must copy it first, as
    // LoadFile does.
    static const std::shared_ptr<Sprite> s = [] {
        auto p = FromTexture(Texture::Placeholder());
        p->SetName("Placeholder");
        return p;
    }();
    return s;
}

std::shared_ptr<Sprite> Sprite::LoadFile(const std::string& path, const std::string& fullPath) {
    std::string why;
    try {
        std::ifstream in(fullPath);
        if (!in) throw std::runtime_error("file not found");
        nlohmann::json doc = nlohmann::json::parse(in);
        std::shared_ptr<Sprite> found;
        // An "atlas" entry takes precedence over "texture", and within it "name" over "index". If
        // the deciding key is absent, at() throws and the sprite becomes the placeholder.
        if (doc.contains("atlas")) {
            std::string atlasPath = doc.at("atlas").get<std::string>();
            std::string reason;
            // The path comes from a content file, so it is checked before anything is loaded; the
            // reason for a refusal ends up in the log.
            if (!AssetDatabase::IsSafePath(atlasPath, &reason))
                throw std::runtime_error("atlas '" + atlasPath + "': " + reason);
            auto atlas = AssetDatabase::Load<SpriteAtlas>(atlasPath);
            if (doc.contains("name")) {
                std::string name = doc.at("name").get<std::string>();
                found = atlas->Find(name);
                if (!found) throw std::runtime_error("no sprite '" + name + "' in " + atlasPath);
            } else {
                int index = doc.at("index").get<int>();
                found = atlas->Get(index);
                if (!found)
                    throw std::runtime_error("no sprite " + std::to_string(index) + " in " +
                                             atlasPath);
            }
        } else {
            std::string image = doc.at("texture").get<std::string>();
            std::string reason;
            if (!AssetDatabase::IsSafePath(image, &reason))
                throw std::runtime_error("texture '" + image + "': " + reason);
            auto texture = Texture::Load(AssetDatabase::FullPath(image));
            texture->filterMode = FilterMode::Bilinear;
            texture->wrapMode = TextureWrapMode::Clamp;
            // Starts with the whole image, so a file without "rect" needs nothing more.
            found = FromTexture(texture);
            if (doc.contains("rect")) {
                auto r = doc["rect"];
                found->rect = {r.at(0).get<float>(), r.at(1).get<float>(), r.at(2).get<float>(),
                               r.at(3).get<float>()};
            }
            if (doc.contains("border")) {
                auto b = doc["border"];
                found->border = {b.at(0).get<float>(), b.at(1).get<float>(), b.at(2).get<float>(),
                                 b.at(3).get<float>()};
            }
        }
        // A copy, so the path is this file's whatever atlas entry it shares its pixels with.
        auto sprite = std::make_shared<Sprite>(*found);
        sprite->SetPath(path);
        return sprite;
    } catch (const std::exception& e) {
        why = e.what();
    }
    // The prefix keeps this key apart from the atlas loader's, so a sprite and an atlas are
    // reported separately.
    if (Console::FirstTime("sprite:" + path))
        Console::LogError("Sprite could not be loaded: " + path + " (" + why + ")");
    // Setting the path on the shared placeholder itself would rename it for every other user.
    auto p = std::make_shared<Sprite>(*Placeholder());
    p->SetPath(path);
    return p;
}

std::shared_ptr<Sprite> SpriteAtlas::Get(int index) const {
    // The negative test must come before the cast, which would turn -1 into a huge index.
    if (index < 0 || size_t(index) >= sprites.size()) return nullptr;
    return sprites[size_t(index)];
}

std::shared_ptr<Sprite> SpriteAtlas::Find(std::string_view name) const {
    // The first match wins when names repeat. Entries without a name were loaded with an empty
    // one, so an empty search finds the first of those.
    for (auto& s : sprites)
        if (s && s->name() == name) return s;
    return nullptr;
}

std::shared_ptr<SpriteAtlas> SpriteAtlas::Load(const std::string& path) {
    // Created outside the try block so that the catch path can return the same object, with its
    // path already set.
    auto atlas = std::make_shared<SpriteAtlas>();
    atlas->SetPath(path);
    std::ifstream in(path);
    std::string why;
    try {
        if (!in) throw std::runtime_error("file not found");
        nlohmann::json doc = nlohmann::json::parse(in);
        std::string image = doc.at("texture").get<std::string>();
        // Only a file name beside the atlas: a path in the file must not reach elsewhere.
        if (image.empty() || image.find("..") != std::string::npos || image.front() == '/')
            throw std::runtime_error("bad texture name '" + image + "'");
        atlas->texture =
            Texture::Load((std::filesystem::path(path).parent_path() / image).string());
        atlas->texture->filterMode = FilterMode::Bilinear;
        atlas->texture->wrapMode = TextureWrapMode::Clamp;
        atlas->texture->FindWhiteTexel();
        for (const auto& js : doc.at("sprites")) {
            auto s = std::make_shared<Sprite>();
            s->SetName(js.value("name", ""));
            // "rect" is required: one entry without it throws and fails the whole atlas. "border"
            // is optional.
            auto r = js.at("rect");
            s->rect = {r.at(0).get<float>(), r.at(1).get<float>(), r.at(2).get<float>(),
                       r.at(3).get<float>()};
            if (js.contains("border")) {
                auto b = js["border"];
                s->border = {b.at(0).get<float>(), b.at(1).get<float>(), b.at(2).get<float>(),
                             b.at(3).get<float>()};
            }
            // All sprites point to the one texture of the atlas; no pixels are copied.
            s->texture = atlas->texture;
            atlas->sprites.push_back(std::move(s));
        }
        return atlas;
    } catch (const std::exception& e) {
        why = e.what();
    }
    if (Console::FirstTime("sprite atlas:" + path))
        Console::LogError("Sprite atlas could not be loaded: " + path + " (" + why + ")");
    // Drops the sprites read before the failure, so an error in the third entry leaves none rather
    // than two, and Get and Find return null for everything.
    atlas->sprites.clear();
    atlas->texture = Texture::Placeholder();
    return atlas;
}

std::shared_ptr<SpriteAtlas> SpriteAtlas::Default() {
    auto& slot = DefaultSlot();
    // The first result is kept, even one that fell back to the placeholder, until SetDefault
    // replaces it.
    if (slot) return slot;
    constexpr const char* kPath = "ui/sprites.atlas.json";
    // The two paths are compared as normalised text, so "a/./b" equals "a/b"; the disk is not
    // consulted and links are not resolved.
    const std::filesystem::path file = std::filesystem::path(Paths::dataPath()) / kPath;
    // When the content folder is the data folder, content files name this very atlas: it is
    // the asset database's copy, not a second one (its picture is 2 MB).
    if (std::filesystem::path(AssetDatabase::FullPath(kPath)).lexically_normal() ==
        file.lexically_normal())
        slot = AssetDatabase::Load<SpriteAtlas>(kPath);
    else
        slot = Load(file.string());
    return slot;
}

// Passing null empties the slot, and the next call to Default loads the atlas again. Sprites
// already handed out stay alive through their own shared pointers.
void SpriteAtlas::SetDefault(std::shared_ptr<SpriteAtlas> atlas) {
    DefaultSlot() = std::move(atlas);
}

}  // namespace Engine
