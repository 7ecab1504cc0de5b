/*
 * Maps content paths to shared assets. A path is checked and normalised, then looked up in the
 * cache; on a miss, Load picks a loader by file ending and hands it the path with any bytes a
 * mounted pack holds for it. Packs take precedence over the disk for reading as well. Loaders,
 * packs, cache and the stack of loads in progress live in one State object. Writing is separate:
 * it replaces a file through a synced temporary and a rename.
 */
#include "engine/data/AssetDatabase.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/ContentError.h"
#include "engine/io/Paths.h"

namespace Engine {
namespace {
struct LoaderEntry {
    std::string typeName;
    std::string extension;
    AssetLoader load;
    AssetDatabase::WhenMissing missing = AssetDatabase::WhenMissing::Error;
};

struct State {
    std::string root;
    std::vector<LoaderEntry> loaders;
    std::unordered_map<std::string, std::shared_ptr<Asset>> cache;
    std::vector<std::string> loading;  // paths being loaded now, outermost first
    std::vector<const IAssetPack*> packs;
};
State& S() {
    static State s;  // built on first use: loaders register during static initialisation
    return s;
}

// "./a//b" → "a/b". Assumes IsSafePath passed.
std::string Normalise(std::string_view path) {
    std::string out;
    size_t i = 0;
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string_view::npos) j = path.size();
        std::string_view seg = path.substr(i, j - i);
        // Dropping empty and "." segments gives a file one cache key for its different spellings.
        if (!seg.empty() && seg != ".") {
            if (!out.empty()) out += '/';
            out += seg;
        }
        i = j + 1;
    }
    return out;
}

const std::string* FindPacked(const std::string& normalised) {
    for (const IAssetPack* pack : S().packs)
        if (const std::string* bytes = pack->Find(normalised)) return bytes;
    return nullptr;
}

// The longest matching ending wins: "x.prefab.json" takes a ".prefab.json" loader over a ".json"
// one. The result points into the loader vector, so a later registration can invalidate it.
const LoaderEntry* LoaderFor(std::string_view path) {
    const LoaderEntry* best = nullptr;
    for (auto& l : S().loaders)
        if (path.size() > l.extension.size() && path.ends_with(l.extension) &&
            (!best || l.extension.size() > best->extension.size()))
            best = &l;
    return best;
}
}  // namespace

std::string AssetSource::ReadText() const {
    return AssetDatabase::ReadText(path);
}

// Trailing slashes go because FullPath adds its own, but a lone "/" is kept. An empty folder makes
// Root fall back to Paths::dataPath(). Cached assets are not reloaded.
void AssetDatabase::SetRoot(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    S().root = std::move(folder);
}
std::string AssetDatabase::Root() {
    return S().root.empty() ? Paths::dataPath() : S().root;
}

void AssetDatabase::RegisterLoader(std::string typeName, std::string extension, AssetLoader loader,
                                   WhenMissing missing) {
    auto& loaders = S().loaders;
    // Searches before `extension` is moved from. An ending has one loader, and a later
    // registration takes the earlier one's place.
    auto it = std::find_if(loaders.begin(), loaders.end(),
                           [&](const LoaderEntry& l) { return l.extension == extension; });
    LoaderEntry entry{std::move(typeName), std::move(extension), std::move(loader), missing};
    if (it != loaders.end())
        *it = std::move(entry);
    else
        loaders.push_back(std::move(entry));
}

// Judges the text alone, without touching the disk. Only a whole ".." segment is refused, so
// "a..b.png" passes, while "a/../b.png" fails although it would stay inside the folder.
bool AssetDatabase::IsSafePath(std::string_view path, std::string* why) {
    auto fail = [&](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    if (path.empty()) return fail("the path is empty");
    if (path.front() == '/') return fail("the path must be relative to the content folder");
    if (path.find('\\') != std::string_view::npos) return fail("use '/' to separate folders");
    // c_str() would end at the NUL, so the system would open a shorter path than the one checked.
    if (path.find('\0') != std::string_view::npos) return fail("the path holds a NUL byte");
    size_t i = 0;
    bool any = false;
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string_view::npos) j = path.size();
        std::string_view seg = path.substr(i, j - i);
        if (seg == "..") return fail("the path may not leave the content folder ('..')");
        if (!seg.empty() && seg != ".") any = true;
        i = j + 1;
    }
    if (!any) return fail("the path names no file");
    return true;
}

std::string AssetDatabase::FullPath(std::string_view path) {
    std::string why;
    if (!IsSafePath(path, &why)) throw ContentError(std::string(path), "", why);
    return Root() + "/" + Normalise(path);
}

// A packed path exists without a disk check. On disk only a regular file counts, so a folder gives
// false.
bool AssetDatabase::Exists(std::string_view path) {
    if (!IsSafePath(path)) return false;
    if (FindPacked(Normalise(path))) return true;
    struct stat st {};
    return ::stat(FullPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string AssetDatabase::ReadText(std::string_view path) {
    // Comes first even for packed files, because it throws on an unsafe path and Normalise assumes
    // a checked one.
    const std::string full = FullPath(path);
    if (const std::string* packed = FindPacked(Normalise(path))) return *packed;
    std::ifstream in(full, std::ios::binary);
    if (!in) {
        // Saved at once, as building the message may change errno.
        int err = errno;
        throw ContentError(Normalise(path), "",
                           "cannot read the file (" + full + "): " + std::strerror(err));
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw ContentError(Normalise(path), "", "reading the file failed (" + full + ")");
    return std::move(text).str();
}

void AssetDatabase::WriteTextAtomically(const std::string& fullPath, std::string_view text) {
    std::string what;
    if (std::error_code ec = WriteFileAtomically(fullPath, text, &what))
        throw ContentError(fullPath, "", what + ": " + ec.message());
}

namespace {

// A run killed between creating its temporary file and the rename leaves the temporary
// behind, and the next name is always a fresh one: without a sweep they pile up. The first
// write of a file in a run removes the temporaries of it that are older than a minute (a
// younger one may be another process's write in progress).
void RemoveLeftTemporaries(const std::string& fullPath) {
    static std::mutex mutex;
    static std::unordered_set<std::string> swept;
    {
        // The lock covers only the set, not the folder scan. insert reports false for a path seen
        // before, which limits the scan to one per path and run.
        std::lock_guard lock(mutex);
        if (!swept.insert(fullPath).second) return;
    }
    namespace fs = std::filesystem;
    const fs::path target(fullPath);
    const std::string prefix = target.filename().string() + ".tmp.";
    const auto cutoff = fs::file_time_type::clock::now() - std::chrono::minutes(1);
    std::error_code ec;
    fs::directory_iterator it(target.parent_path().empty() ? fs::path(".") : target.parent_path(),
                              ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // mkostemp's names: the prefix and six characters.
        if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) continue;
        std::error_code statError;
        // last_write_time returns the smallest time on error, which would look old enough to
        // delete; testing statError last spares such a file.
        if (!it->is_regular_file(statError) || it->last_write_time(statError) > cutoff || statError)
            continue;
        fs::remove(it->path(), statError);
    }
}

}  // namespace

// The text goes to a temporary in the target's folder, is synced, and then takes the target's name
// by rename, which replaces the old file in one step. A reader finds the old or the new content,
// and a failure up to the rename leaves the old file alone.
std::error_code AssetDatabase::WriteFileAtomically(const std::string& fullPath,
                                                   std::string_view text, std::string* what) {
    {
        std::error_code ec;
        auto folder = std::filesystem::path(fullPath).parent_path();
        // An error here is not reported, because creating the temporary then fails and is.
        if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    }
    auto failure = [&](const char* step, const std::string& remove) {
        // errno is read before unlink can change it.
        std::error_code ec(errno, std::generic_category());
        if (!remove.empty()) ::unlink(remove.c_str());
        if (what) *what = step;
        return ec;
    };
    // A fresh name of our own, created exclusively: never a file or link someone left at a
    // name we could have been predicted to use.
    std::string tmp = fullPath + ".tmp.XXXXXX";
    int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return failure("cannot create the file", {});
    // For steps with the file still open: failure reads errno before close can change it.
    auto fail = [&](const char* step) {
        auto ec = failure(step, tmp);
        ::close(fd);
        return ec;
    };
    // mkostemp makes it private; content files are for everyone to read.
    if (::fchmod(fd, 0644) != 0) return fail("cannot create the file");
    size_t done = 0;
    // write may take only part: if 4096 of 10000 bytes go out, the next call starts at 4096 with
    // 5904 left. A call interrupted by a signal is repeated.
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("writing failed");
        }
        done += size_t(n);
    }
    // Without this sync before the rename, a power cut could leave the target's name on a file
    // whose data had not reached the disk.
    if (::fsync(fd) != 0) return fail("writing failed");
    // Uses failure, not fail: the descriptor must not be closed twice, as another thread may
    // already have been given its number.
    if (::close(fd) != 0) return failure("writing failed", tmp);
    if (::rename(tmp.c_str(), fullPath.c_str()) != 0)
        return failure("cannot replace the file", tmp);
    RemoveLeftTemporaries(fullPath);
    // The folder is synced too, so that the new name survives a power cut.
    const std::string folder = std::filesystem::path(fullPath).parent_path().string();
    if (int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

std::string AssetDatabase::LoaderTypeFor(std::string_view path) {
    const LoaderEntry* l = LoaderFor(path);
    return l ? l->typeName : std::string();
}

std::shared_ptr<Asset> AssetDatabase::Load(std::string_view rawPath) {
    std::string why;
    if (!IsSafePath(rawPath, &why)) throw ContentError(std::string(rawPath), "", why);
    State& s = S();
    std::string path = Normalise(rawPath);
    if (auto it = s.cache.find(path); it != s.cache.end()) return it->second;

    // An asset still being loaded is not cached yet, so a reference back to it arrives here. If a
    // loads b and b asks for a, the message shows a → b → a.
    if (std::find(s.loading.begin(), s.loading.end(), path) != s.loading.end()) {
        std::string chain;
        for (auto& p : s.loading) chain += p + " → ";
        throw ContentError(path, "", "refers back to itself (" + chain + path + ")");
    }
    const LoaderEntry* loader = LoaderFor(path);
    if (!loader) {
        std::string known;
        for (auto& l : s.loaders) known += (known.empty() ? "" : ", ") + l.extension;
        throw ContentError(path, "", "no loader reads this kind of file (known: " + known + ")");
    }
    const std::string* packed = FindPacked(path);
    // A loader registered with another WhenMissing value is called even when there is no file, and
    // has to handle that itself.
    if (!packed && loader->missing == WhenMissing::Error && !Exists(path))
        throw ContentError(path, "", "no such asset file (" + FullPath(path) + ")");

    AssetLoader load = loader->load;  // the loader may register others and move the table
    s.loading.push_back(path);
    std::shared_ptr<Asset> asset;
    try {
        asset = load(AssetSource{path, FullPath(path), packed});
    } catch (...) {
        // Popped on failure too, or a later attempt would be mistaken for a cycle. Nothing is
        // cached, so that attempt runs the loader again.
        s.loading.pop_back();
        throw;
    }
    s.loading.pop_back();
    if (!asset) throw ContentError(path, "", "the loader returned nothing");
    asset->SetPath(path);
    if (asset->name().empty()) {
        // "ui/Gift.prefab.json" gives "Gift", from after the last '/' to the first '.'. Without a
        // '/', npos + 1 wraps to 0 and the cut starts at the beginning.
        std::string name = path.substr(path.rfind('/') + 1);
        name = name.substr(0, name.find('.'));
        asset->SetName(std::move(name));
    }
    s.cache[path] = asset;
    return asset;
}

std::shared_ptr<Asset> AssetDatabase::FindLoaded(std::string_view path) {
    if (!IsSafePath(path)) return nullptr;
    auto it = S().cache.find(Normalise(path));
    return it == S().cache.end() ? nullptr : it->second;
}

// Keeps a bare pointer, so a pack must be unmounted before it is destroyed. Null and repeated
// packs are ignored, and packs are searched in mounting order.
void AssetDatabase::Mount(const IAssetPack* pack) {
    auto& packs = S().packs;
    if (pack && std::find(packs.begin(), packs.end(), pack) == packs.end()) packs.push_back(pack);
}

// Assets already loaded from the pack stay cached; a pack that is not mounted is ignored.
void AssetDatabase::Unmount(const IAssetPack* pack) {
    auto& packs = S().packs;
    packs.erase(std::remove(packs.begin(), packs.end(), pack), packs.end());
}

const IAssetPack* AssetDatabase::FindPack(std::string_view path) {
    if (!IsSafePath(path)) return nullptr;
    const std::string normalised = Normalise(path);
    for (const IAssetPack* pack : S().packs)
        if (pack->Find(normalised)) return pack;
    return nullptr;
}

// Drops only the cache's reference: an asset held elsewhere lives on, and the next Load of the
// path makes a second object.
void AssetDatabase::Forget(std::string_view path) {
    if (!IsSafePath(path)) return;
    auto& cache = S().cache;
    if (auto it = cache.find(Normalise(path)); it != cache.end()) {
        auto doomed = std::move(it->second);  // its destructor may reach the table
        cache.erase(it);
    }
}

size_t AssetDatabase::UnloadUnusedAssets() {
    auto& cache = S().cache;
    size_t freed = 0;
    // A count of one means that only the cache holds the asset. If a material holds a texture that
    // is visited first, pass one frees the material, pass two the texture, and pass three finds
    // nothing and ends the loop.
    for (bool again = true; again;) {
        again = false;
        for (auto it = cache.begin(); it != cache.end();) {
            if (it->second.use_count() == 1) {
                // Moved out first: its destructor may release others (not yet visited ones
                // are caught by the next pass).
                auto doomed = std::move(it->second);
                it = cache.erase(it);
                doomed.reset();
                ++freed;
                again = true;
            } else {
                ++it;
            }
        }
    }
    return freed;
}

size_t AssetDatabase::LoadedCount() {
    return S().cache.size();
}

// Loaders, packs and the root are kept, and assets held elsewhere survive.
void AssetDatabase::Reset() {
    // Moved out first: an asset's destructor must not see a half-cleared table.
    auto doomed = std::move(S().cache);
    // A moved-from map has no promised contents, so it is cleared explicitly.
    S().cache.clear();
    S().loading.clear();
    doomed.clear();
}

// The actual type is taken from the file ending, not from the object, and is left out when no
// loader matches.
void AssetDatabase::ThrowWrongType(std::string_view path, const char* expected) {
    std::string type = LoaderTypeFor(path);
    throw ContentError(std::string(path), "",
                       std::string("is not a ") + expected +
                           (type.empty() ? std::string() : " (it is a " + type + ")"));
}

}  // namespace Engine
