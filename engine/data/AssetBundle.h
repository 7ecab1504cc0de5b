#pragma once
// A pack of content files (prefabs, materials, data assets, images) in one file, loaded into
// the asset database: while a bundle is loaded, the paths it holds load from it like files of
// the content folder, and references between its files resolve inside it.
//
//     auto op = AssetBundle::LoadFromFileAsync(path);   // reads and checks on a worker
//     co_await op;
//     if (auto bundle = op->bundle()) {
//         auto prefab = bundle->LoadAsset<Prefab>("prefabs/Gift.prefab.json");
//         ...
//         bundle->Unload(true);
//     }
//
// The file:
//
//     "BLWBNDL1"                 8 bytes
//     index length N             4 bytes, little-endian
//     index                      N bytes of JSON:
//         {"name": "gifts", "entries": [{"path": "prefabs/Gift.prefab.json",
//                                        "offset": 0, "size": 812, "sha256": "<64 hex>"}]}
//     data                       the entries' bytes; offsets count from the end of the index
//
// A bundle is refused whole when the index is malformed, an entry lies outside the data, its
// digest does not match, a path is unsafe or of a kind bundles cannot hold, or a loaded bundle
// already has its name or one of its paths. Main thread, except where noted.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/AsyncOperation.h"
#include "engine/data/AssetDatabase.h"

namespace Engine {

class AssetBundle;

// A bundle being read. Progress is the share of the file read and checked.
class AssetBundleCreateRequest final : public IAsyncOperation {
public:
    bool IsDone() const override { return done_; }
    float Progress() const override { return done_ ? 1.0f : progress_.load(); }
    // The bundle, or null when it could not be loaded (see error()).
    const std::shared_ptr<AssetBundle>& bundle() const { return bundle_; }
    const std::string& error() const { return error_; }
    // The file could not be read or failed its checks (as opposed to a bundle refused because a
    // loaded one has its name or paths).
    bool damaged() const { return damaged_; }
    // Raised once on the main thread when done.
    Event<AssetBundleCreateRequest&> Completed;

private:
    friend class AssetBundle;
    std::atomic<float> progress_{0.0f};
    bool done_ = false;
    bool damaged_ = false;
    std::shared_ptr<AssetBundle> bundle_;
    std::string error_;
};

class AssetBundle final : public IAssetPack, public std::enable_shared_from_this<AssetBundle> {
public:
    static constexpr std::string_view kMagic = "BLWBNDL1";
    // Largest index accepted; an index is a few hundred bytes per entry.
    static constexpr uint32_t kMaxIndexBytes = 16u << 20;

    struct Entry {
        std::string path;
        uint64_t offset = 0;
        uint64_t size = 0;
        std::string sha256;  // lower-case hex
    };
    struct Index {
        std::string name;
        std::vector<Entry> entries;
        uint64_t dataStart = 0;  // where the data region begins in the file
    };

    // Reads and checks the header and index of a bundle file held whole in `file` (entries'
    // digests too when `checkDigests`). False with the reason in `error`. Any thread.
    static bool ReadIndex(std::string_view file, Index& index, std::string& error,
                          bool checkDigests = true);
    // Whether bundles may hold a file of this name (the kinds whose loaders read through the
    // asset database, not from a path on disk).
    static bool IsPackableKind(std::string_view path);
    // Packs `files` (content path and bytes) into bundle bytes; false with the reason when a
    // path is refused.
    struct File {
        std::string path;
        std::string bytes;
    };
    static bool Write(const std::string& name, const std::vector<File>& files, std::string& out,
                      std::string& error);

    // Loads the bundle now; null with the reason in `error`.
    static std::shared_ptr<AssetBundle> LoadFromFile(const std::string& path,
                                                     std::string* error = nullptr);
    static std::shared_ptr<AssetBundle> LoadFromMemory(std::string bytes,
                                                       std::string* error = nullptr);
    // Reads and checks the file on a worker thread; the bundle is mounted on the main thread
    // when the request completes (in the frame's main-thread queue phase).
    static std::shared_ptr<AssetBundleCreateRequest> LoadFromFileAsync(std::string path);

    // Loaded bundles, in loading order.
    static std::vector<std::shared_ptr<AssetBundle>> GetAllLoadedAssetBundles();
    // The loaded bundle of this name, or null.
    static std::shared_ptr<AssetBundle> FindLoaded(std::string_view name);
    static void UnloadAllAssetBundles(bool unloadAllObjects);

    const std::string& name() const { return name_; }
    bool isLoaded() const { return loaded_; }
    // Its content paths, in file order.
    std::vector<std::string> GetAllAssetNames() const;
    bool Contains(std::string_view path) const;
    // The asset at a path this bundle holds, through the asset database; null (logged) when
    // the bundle does not hold it, is unloaded or the file does not load.
    std::shared_ptr<Asset> LoadAsset(std::string_view path);
    template <class T>
    std::shared_ptr<T> LoadAsset(std::string_view path) {
        return std::dynamic_pointer_cast<T>(LoadAsset(path));
    }
    // Takes the bundle out of the asset database. With `unloadAllObjects` its assets are also
    // dropped from the database's cache (whoever holds one keeps it).
    void Unload(bool unloadAllObjects);

    const std::string* Find(std::string_view path) const override;

    struct Private {};
    AssetBundle(Private, std::string name, std::unordered_map<std::string, std::string> files,
                std::vector<std::string> order);
    ~AssetBundle() override;

private:
    struct Contents {
        std::string name;
        std::unordered_map<std::string, std::string> files;
        std::vector<std::string> order;
    };
    // Any thread: the checked contents of bundle bytes.
    static bool Unpack(std::string_view bytes, Contents& out, std::string& error,
                       std::atomic<float>* progress = nullptr);
    // Main thread: makes checked contents available; null with the reason when refused.
    static std::shared_ptr<AssetBundle> Mount(Contents contents, std::string* error);

    std::string name_;
    std::unordered_map<std::string, std::string> files_;
    std::vector<std::string> order_;
    bool loaded_ = false;
};

}  // namespace Engine
