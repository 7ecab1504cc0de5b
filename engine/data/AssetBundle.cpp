/*
 * Turns bundle bytes into content the asset database can serve, and packs files into such bytes.
 * Loading has two stages: Unpack checks the bytes and copies the files out without touching the
 * loaded list, so a worker can run it; Mount then looks for clashes and publishes the result on
 * the main thread. The loaded list owns a mounted bundle while the database keeps a bare pointer,
 * so the two must change together. Unload undoes both and can also drop the cached assets.
 */
#include "engine/data/AssetBundle.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/core/Console.h"
#include "engine/core/ContentError.h"
#include "engine/core/Lockstep.h"
#include "engine/core/MainThreadQueue.h"

namespace Engine {
namespace {

// Loaded bundles in loading order. Main thread.
std::vector<std::shared_ptr<AssetBundle>>& Loaded() {
    static std::vector<std::shared_ptr<AssetBundle>> loaded;
    return loaded;
}

// The kinds whose loaders read through AssetDatabase::ReadText or AssetSource::packed.
constexpr std::string_view kPackableKinds[] = {".prefab.json", ".material.json", ".asset.json",
                                               ".png",         ".jpg",           ".jpeg"};

// Gives 64 lower-case hex digits, high half of each byte first: 0xAF becomes "af". ReadIndex
// compares this text exactly, so a digest stored in upper case does not match.
std::string Sha256Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

// Works from the last byte down to the first, so 2C 01 00 00 gives 1 * 256 + 44 = 300 whatever the
// machine's byte order. The cast keeps bytes above 127 from being sign-extended. The caller must
// ensure that four bytes exist at `at`.
uint32_t ReadLe32(std::string_view bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + size_t(i)]);
    return v;
}

bool ReadFileBytes(const std::string& path, std::string& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open '" + path + "': " + std::strerror(errno);
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(in), {});
    if (in.bad()) {
        error = "cannot read '" + path + "'";
        return false;
    }
    return true;
}

}  // namespace

// Needs both a registered loader for the name and an ending from kPackableKinds with something
// before it, so a bare ".png" is refused.
bool AssetBundle::IsPackableKind(std::string_view path) {
    // The longest matching loader must be one of ours: "x.font.png" is an image, but
    // "x.atlas.json" is not a data asset even though it ends in ".json".
    std::string type = AssetDatabase::LoaderTypeFor(path);
    if (type.empty()) return false;
    for (std::string_view kind : kPackableKinds)
        if (path.size() > kind.size() && path.ends_with(kind)) return true;
    return false;
}

bool AssetBundle::ReadIndex(std::string_view file, Index& index, std::string& error,
                            bool checkDigests) {
    const size_t header = kMagic.size() + 4;
    // The size test comes first so that the length can be read and `file.size() - header` below
    // cannot wrap around.
    if (file.size() < header || file.substr(0, kMagic.size()) != kMagic) {
        error = "not an asset bundle (no bundle header)";
        return false;
    }
    const uint32_t indexBytes = ReadLe32(file, kMagic.size());
    if (indexBytes > kMaxIndexBytes || indexBytes > file.size() - header) {
        error = "the index is longer than the file";
        return false;
    }
    // With exceptions off, malformed JSON gives a discarded value, which fails the object test
    // below.
    const nlohmann::json doc =
        nlohmann::json::parse(file.substr(header, indexBytes), nullptr, /*allow_exceptions=*/false);
    if (!doc.is_object()) {
        error = "the index is not a JSON object";
        return false;
    }
    auto name = doc.find("name");
    auto entries = doc.find("entries");
    if (name == doc.end() || !name->is_string() || name->get_ref<const std::string&>().empty()) {
        error = "the index has no name";
        return false;
    }
    if (entries == doc.end() || !entries->is_array()) {
        error = "the index has no list of entries";
        return false;
    }
    // From here a failure leaves `index` partly filled, so its contents count only when the result
    // is true.
    index = Index{};
    index.name = name->get<std::string>();
    index.dataStart = header + indexBytes;
    const uint64_t dataSize = file.size() - index.dataStart;
    std::set<std::string, std::less<>> seen;
    for (const auto& e : *entries) {
        const std::string at = "entry " + std::to_string(index.entries.size());
        if (!e.is_object()) {
            error = at + " is not an object";
            return false;
        }
        auto path = e.find("path"), offset = e.find("offset"), size = e.find("size"),
             sha = e.find("sha256");
        // A negative or fractional offset or size is refused here, before the conversion to
        // uint64_t.
        if (path == e.end() || !path->is_string() || offset == e.end() ||
            !offset->is_number_unsigned() || size == e.end() || !size->is_number_unsigned() ||
            sha == e.end() || !sha->is_string()) {
            error = at + " needs \"path\", \"offset\", \"size\" and \"sha256\"";
            return false;
        }
        Entry entry{path->get<std::string>(), offset->get<uint64_t>(), size->get<uint64_t>(),
                    sha->get<std::string>()};
        std::string why;
        if (!AssetDatabase::IsSafePath(entry.path, &why)) {
            error = at + " ('" + entry.path + "'): " + why;
            return false;
        }
        // Find matches by exact text and the database asks for normalised paths, so an entry
        // "a//b.png" would be listed but not found. It would also get past the duplicate test
        // beside "a/b.png".
        if (entry.path.find("//") != std::string::npos || entry.path.starts_with("./") ||
            entry.path.find("/./") != std::string::npos || entry.path.ends_with("/")) {
            error = at + " ('" + entry.path + "'): the path is not in its plain form";
            return false;
        }
        if (!IsPackableKind(entry.path)) {
            error = at + " ('" + entry.path + "'): bundles cannot hold this kind of file";
            return false;
        }
        if (!seen.insert(entry.path).second) {
            error = at + " ('" + entry.path + "'): the path is listed twice";
            return false;
        }
        // Written as a subtraction because offset plus size could overflow. With 100 data bytes,
        // offset 90 and size 20 fail since 20 > 10, while offset 100 with size 0 passes.
        if (entry.offset > dataSize || entry.size > dataSize - entry.offset) {
            error = at + " ('" + entry.path + "'): lies outside the file";
            return false;
        }
        if (checkDigests &&
            Sha256Hex(file.substr(index.dataStart + entry.offset, entry.size)) != entry.sha256) {
            error = at + " ('" + entry.path + "'): the content does not match its digest";
            return false;
        }
        index.entries.push_back(std::move(entry));
    }
    return true;
}

bool AssetBundle::Write(const std::string& name, const std::vector<File>& files, std::string& out,
                        std::string& error) {
    if (name.empty()) {
        error = "a bundle needs a name";
        return false;
    }
    nlohmann::json entries = nlohmann::json::array();
    std::string data;
    std::set<std::string, std::less<>> seen;
    for (const File& f : files) {
        std::string why;
        if (!AssetDatabase::IsSafePath(f.path, &why)) {
            error = "'" + f.path + "': " + why;
            return false;
        }
        if (!IsPackableKind(f.path)) {
            error = "'" + f.path + "': bundles cannot hold this kind of file";
            return false;
        }
        if (!seen.insert(f.path).second) {
            error = "'" + f.path + "' is listed twice";
            return false;
        }
        // The offset is the data length before this file is appended: files of 10 and 5 bytes get
        // offsets 0 and 10.
        entries.push_back({{"path", f.path},
                           {"offset", data.size()},
                           {"size", f.bytes.size()},
                           {"sha256", Sha256Hex(f.bytes)}});
        data += f.bytes;
    }
    const std::string index = nlohmann::json{{"name", name}, {"entries", entries}}.dump();
    out.assign(kMagic);
    // Lowest byte first, as ReadLe32 expects: a length of 300 is written as 2C 01 00 00.
    for (int i = 0; i < 4; ++i) out += static_cast<char>((index.size() >> (8 * i)) & 0xff);
    out += index;
    out += data;
    return true;
}

bool AssetBundle::Unpack(std::string_view bytes, Contents& out, std::string& error,
                         std::atomic<float>* progress) {
    Index index;
    // Ranges and digests are checked in here, so the substr calls below stay inside `bytes` and
    // `out` is left alone on failure.
    if (!ReadIndex(bytes, index, error)) return false;
    out = Contents{};
    out.name = index.name;
    size_t done = 0;
    for (const Entry& e : index.entries) {
        out.files.emplace(e.path, std::string(bytes.substr(index.dataStart + e.offset, e.size)));
        out.order.push_back(e.path);
        // Covers the second half of the progress: four entries give 0.625, 0.75, 0.875 and 1.
        if (progress) progress->store(0.5f + 0.5f * float(++done) / float(index.entries.size()));
    }
    return true;
}

// Every refusal comes before the first change, so a refused bundle leaves the database and the
// loaded list as they were.
std::shared_ptr<AssetBundle> AssetBundle::Mount(Contents contents, std::string* error) {
    auto fail = [&](std::string why) -> std::shared_ptr<AssetBundle> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    if (FindLoaded(contents.name))
        return fail("a bundle named '" + contents.name + "' is loaded already");
    for (const std::string& path : contents.order) {
        if (const IAssetPack* other = AssetDatabase::FindPack(path))
            return fail("'" + path + "' is held by the loaded bundle '" +
                        static_cast<const AssetBundle*>(other)->name() + "'");
        // The database answers from its cache first, so an asset already loaded would hide the
        // bundle's file at that path.
        if (AssetDatabase::FindLoaded(path))
            return fail("'" + path + "' is loaded already (unload it first)");
    }
    auto bundle = std::make_shared<AssetBundle>(
        Private{}, std::move(contents.name), std::move(contents.files), std::move(contents.order));
    AssetDatabase::Mount(bundle.get());
    bundle->loaded_ = true;
    // This reference keeps the database's bare pointer valid after the caller drops its own.
    Loaded().push_back(bundle);
    return bundle;
}

AssetBundle::AssetBundle(Private, std::string name,
                         std::unordered_map<std::string, std::string> files,
                         std::vector<std::string> order)
    : name_(std::move(name)), files_(std::move(files)), order_(std::move(order)) {}

AssetBundle::~AssetBundle() {
    // Only a bundle that was unloaded (or never mounted) can be destroyed: the loaded list
    // holds the others.
    AssetDatabase::Unmount(this);
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromMemory(std::string bytes, std::string* error) {
    Contents contents;
    std::string why;
    if (!Unpack(bytes, contents, why)) {
        if (error) *error = why;
        return nullptr;
    }
    return Mount(std::move(contents), error);
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::string& path,
                                                       std::string* error) {
    std::string bytes, why;
    if (!ReadFileBytes(path, bytes, why)) {
        if (error) *error = why;
        return nullptr;
    }
    return LoadFromMemory(std::move(bytes), error);
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(std::string path) {
    auto request = std::make_shared<AssetBundleCreateRequest>();
    // The captures are evaluated on the calling thread, so the ticket is taken before the worker
    // starts. Holding the request keeps it alive for the detached thread even if the caller drops
    // its copy.
    std::thread([request, path = std::move(path), ticket = Lockstep::Begin()] {
        auto contents = std::make_shared<Contents>();
        std::string bytes, error;
        bool ok = ReadFileBytes(path, bytes, error);
        if (ok) {
            request->progress_.store(0.5f);
            ok = Unpack(bytes, *contents, error, &request->progress_);
        }
        // The worker itself writes only the atomic progress_; the request's other fields are set
        // in this callback, so they need no lock.
        Lockstep::Finish(ticket, [request, contents, ok, error = std::move(error)]() mutable {
            // Taken from the worker's result before Mount runs, so a clash of names or paths
            // leaves damaged() false, with a null bundle and the reason in error().
            request->damaged_ = !ok;
            if (ok) request->bundle_ = Mount(std::move(*contents), &error);
            request->error_ = std::move(error);
            request->done_ = true;
            request->Completed.Invoke(*request);
            request->Completed.Clear();
        });
    }).detach();
    return request;
}

std::vector<std::shared_ptr<AssetBundle>> AssetBundle::GetAllLoadedAssetBundles() {
    return Loaded();
}

std::shared_ptr<AssetBundle> AssetBundle::FindLoaded(std::string_view name) {
    for (auto& b : Loaded())
        if (b->name_ == name) return b;
    return nullptr;
}

void AssetBundle::UnloadAllAssetBundles(bool unloadAllObjects) {
    // A copy, because Unload erases from the loaded list and would invalidate a loop over it.
    auto all = Loaded();
    for (auto& b : all) b->Unload(unloadAllObjects);
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    return order_;
}

bool AssetBundle::Contains(std::string_view path) const {
    return Find(path) != nullptr;
}

// Matches the stored plain path exactly: "./a.png" does not find "a.png". The pointer leads into
// files_, which does not change after construction, so it lasts as long as the bundle.
const std::string* AssetBundle::Find(std::string_view path) const {
    auto it = files_.find(std::string(path));
    return it == files_.end() ? nullptr : &it->second;
}

std::shared_ptr<Asset> AssetBundle::LoadAsset(std::string_view path) {
    if (!loaded_ || !Contains(path)) {
        Console::LogError("Asset bundle '" + name_ + "' " +
                          (loaded_ ? "holds no asset '" : "is unloaded; cannot load '") +
                          std::string(path) + "'");
        return nullptr;
    }
    // Only ContentError becomes a logged null; other exceptions reach the caller.
    try {
        return AssetDatabase::Load(path);
    } catch (const ContentError& e) {
        Console::LogError("Asset bundle '" + name_ + "': " + e.what());
        return nullptr;
    }
}

// A second call does nothing. Without `unloadAllObjects` the cached assets stay available through
// the database, and they make Mount refuse the same paths until they leave the cache.
void AssetBundle::Unload(bool unloadAllObjects) {
    if (!loaded_) return;
    // Cleared first so that a nested call from an asset's destructor returns at once. Unmounting
    // before Forget means that a load made meanwhile cannot read from this bundle.
    loaded_ = false;
    AssetDatabase::Unmount(this);
    if (unloadAllObjects)
        for (const std::string& path : order_) AssetDatabase::Forget(path);
    auto self = shared_from_this();  // the list may hold the last reference
    auto& loaded = Loaded();
    loaded.erase(std::remove(loaded.begin(), loaded.end(), self), loaded.end());
}

}  // namespace Engine
