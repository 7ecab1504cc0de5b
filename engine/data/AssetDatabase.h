#pragma once
// Shared content by path. Paths are relative to the content folder, with '/' separators
// ("prefabs/Gem.prefab.json"); one loaded asset per path, cached until nothing but the cache
// holds it and UnloadUnusedAssets runs.
//
// Which loader reads a file is decided by the end of its name: ".prefab.json" (Prefab) and
// ".asset.json" (DataAsset subclasses) are built in; other kinds register theirs, e.g. in a
// .cpp of the renderer:
//
//     static const Engine::AssetLoaderRegistrar materials{"Material", ".material.json",
//         [](const Engine::AssetSource& src) { return LoadMaterial(src); }};
//
// A missing or malformed file is a ContentError naming the file (and the place in it). Main
// thread only.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/core/Asset.h"

namespace Engine {

struct AssetSource {
    std::string path;      // as asked for, normalised ("materials/Skin.material.json")
    std::string fullPath;  // on disk
    // The file's bytes when a mounted pack holds it (then there is no file at fullPath).
    const std::string* packed = nullptr;
    // The whole file; ContentError when it cannot be read.
    std::string ReadText() const;
};

// Content held in memory instead of the content folder (a loaded asset bundle). While mounted,
// the paths it holds read from it, ahead of the content folder.
class IAssetPack {
public:
    virtual ~IAssetPack() = default;
    // The bytes of the file at `path` (normalised), or null when the pack does not hold it.
    virtual const std::string* Find(std::string_view path) const = 0;
};

using AssetLoader = std::function<std::shared_ptr<Asset>(const AssetSource& source)>;

class AssetDatabase {
public:
    // The content folder every path is relative to; Paths::dataPath() unless set here
    // (tests and tools point it elsewhere; an empty folder returns to the default).
    static void SetRoot(std::string folder);
    static std::string Root();

    // What Load does when the file is not there: a ContentError (content that names a file
    // must have it), or call the loader anyway, for kinds that draw a visible stand-in instead
    // (images).
    enum class WhenMissing { Error, CallLoader };
    // `extension` is the end of the file name, with its dot (".material.json"). The longest
    // matching extension wins; registering one again replaces its loader.
    static void RegisterLoader(std::string typeName, std::string extension, AssetLoader loader,
                               WhenMissing missing = WhenMissing::Error);

    // The asset at `path`, loaded now or from the cache. ContentError when the path is unsafe,
    // the file is missing or malformed, or it refers back to itself.
    static std::shared_ptr<Asset> Load(std::string_view path);
    // Same, and the asset must be a T (ContentError otherwise).
    template <class T>
    static std::shared_ptr<T> Load(std::string_view path) {
        auto asset = Load(path);
        auto typed = std::dynamic_pointer_cast<T>(asset);
        if (!typed) ThrowWrongType(path, T::kAssetTypeName);
        return typed;
    }
    // The cached asset, or null; never reads a file.
    static std::shared_ptr<Asset> FindLoaded(std::string_view path);
    static bool Exists(std::string_view path);
    // The registered loader type for a file name ("Prefab"), empty when none matches.
    static std::string LoaderTypeFor(std::string_view path);

    // Packs are searched in mounting order; the pack must outlive its mount.
    static void Mount(const IAssetPack* pack);
    static void Unmount(const IAssetPack* pack);
    // The mounted pack holding `path`, or null.
    static const IAssetPack* FindPack(std::string_view path);
    // Drops the cached asset at `path` (its holders keep it); the next Load reads it again.
    static void Forget(std::string_view path);

    // Frees every cached asset that nothing outside the cache holds (repeated, so an asset
    // only kept by another freed asset goes too). Returns how many were freed.
    static size_t UnloadUnusedAssets();
    static size_t LoadedCount();
    // Empties the cache (tests, engine reset); registered loaders stay.
    static void Reset();

    // A relative path that stays inside the content folder: no "..", no leading '/', no '\\',
    // not empty. `why` receives the reason when it is not.
    static bool IsSafePath(std::string_view path, std::string* why = nullptr);
    // The file on disk for a content path; ContentError for an unsafe path.
    static std::string FullPath(std::string_view path);
    // Reads a content file (or a mounted pack's file) whole; ContentError when it is missing or
    // unreadable.
    static std::string ReadText(std::string_view path);
    // Writes the file at `fullPath` (creating its folders) through a temporary file and a
    // rename, so a crash never leaves half a file. ContentError on failure.
    static void WriteTextAtomically(const std::string& fullPath, std::string_view text);
    // The same without throwing: the error (ENOSPC when the disk is full), with what failed in
    // `what`. The folder is synced after the rename, so the new name survives a power cut.
    static std::error_code WriteFileAtomically(const std::string& fullPath, std::string_view text,
                                               std::string* what = nullptr);

private:
    [[noreturn]] static void ThrowWrongType(std::string_view path, const char* expected);
};

struct AssetLoaderRegistrar {
    AssetLoaderRegistrar(std::string typeName, std::string extension, AssetLoader loader,
                         AssetDatabase::WhenMissing missing = AssetDatabase::WhenMissing::Error) {
        AssetDatabase::RegisterLoader(std::move(typeName), std::move(extension), std::move(loader),
                                      missing);
    }
};

}  // namespace Engine
