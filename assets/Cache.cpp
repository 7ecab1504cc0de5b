/*
 * Keeps the cache on disk as pairs of a file and a meta and holds no copy in memory, so a lookup
 * reads the meta again. FindEntry answers lookups and moves by path and accepts a base path or a
 * full file path; lookups by URL get their path from AssetsUtility. A writer must have the file in
 * place before CreateFileMeta records it. Deletion takes the meta first, so an interruption there
 * leaves an unclaimed file at worst. Repair clears such leftovers by listing a folder and then
 * matching metas with files.
 */
#include "assets/Cache.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

#include "assets/AssetsUtility.h"
#include "engine/core/Console.h"
#include "engine/data/AssetDatabase.h"
#include "engine/io/Paths.h"
#include "foundation/core/Exceptions.h"
#include "foundation/logger/Log.h"

namespace Talvane::Assets {
namespace fs = std::filesystem;

namespace {

// stat follows symbolic links, so a link to a regular file passes, while a folder or a missing
// path does not.
bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// An empty file gives an empty string, which is different from null: null means no text could be
// had.
std::optional<std::string> ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), {});
    if (in.bad()) return std::nullopt;
    return text;
}

// The stem of a path: without the extension of its last segment.
std::string WithoutExtension(const std::string& path) {
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    // A dot counts only inside the last segment and not as its first character: "Temp/a.b/c" and
    // "Temp/.x" come back whole, while "Temp/a.b.png" becomes "Temp/a.b".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
        dot == (slash == std::string::npos ? 0 : slash + 1))
        return path;
    return path.substr(0, dot);
}

// What a temporary name says about its writer: the process id of a download ("x.part-1234-5"),
// -1 for a meta write ("x.meta.tmp.Ab3xQz", which lasts microseconds, so one found at start-up
// was cut short), 0 when the name is not a temporary one.
pid_t TemporaryOwner(const std::string& name) {
    auto number = [&](size_t at) -> pid_t {
        pid_t pid = 0;
        size_t i = at;
        // The bound ends the loop once pid reaches 4194304, so a long run of digits cannot
        // overflow: the largest value possible is 4194303 * 10 + 9.
        while (i < name.size() && name[i] >= '0' && name[i] <= '9' && pid < 1 << 22)
            pid = pid * 10 + (name[i++] - '0');
        // Without a digit after the marker the result is 0, and the name counts as an ordinary
        // one.
        return i > at ? pid : 0;
    };
    if (size_t at = name.rfind(".part-"); at != std::string::npos) return number(at + 6);
    if (name.find(".tmp.") != std::string::npos) return -1;
    return 0;
}

bool ProcessIsAlive(pid_t pid) {
    // This also keeps -1 away from kill, where it would address every process the caller may
    // signal. Cut-short meta writes therefore count as having no living writer.
    if (pid <= 0) return false;
    // Signal 0 delivers nothing and only tests that the process exists; EPERM means it exists but
    // belongs to another user.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

// Works on the text of the path alone, so it still gives the right name after the file has been
// removed, as Repair needs.
std::string Relative(const fs::path& full) {
    return full.lexically_normal()
        .lexically_relative(fs::path(Engine::Paths::persistentDataPath()).lexically_normal())
        .generic_string();
}

}  // namespace

std::string Cache::FullPath(const std::string& relativePath, TargetDirectory targetDirectory) {
    return ResolvePath(relativePath, targetDirectory);
}

void Cache::CreateFileMeta(const std::string& relativePath, uint32_t version,
                           const std::optional<std::string>& mimeType,
                           const std::string& fileExtension, const std::string& url) {
    // Checked before anything is written, so a failed call leaves no meta that names a missing
    // file.
    if (!IsRegularFile(FullPath(relativePath + fileExtension)))
        throw InvalidOperationException("Meta file cannot be created for non existing file: \"" +
                                        relativePath + fileExtension + "\".");
    AssetMetadata meta;
    meta.fileVersion = version;
    meta.mimeType = mimeType;
    meta.fileExtension = fileExtension;
    meta.url = url;
    SaveFileMeta(meta, relativePath + MetaExtension);
}

std::optional<AssetMetadata> Cache::LoadFileMeta(const std::string& fileMetaPath,
                                                 TargetDirectory targetDirectory) {
    const std::string full = FullPath(fileMetaPath, targetDirectory);
    auto text = ReadWhole(full);
    if (!text) return std::nullopt;
    std::string why;
    auto meta = AssetMetadata::Parse(*text, &why);
    // Only a meta that was read but did not parse is reported; a missing one is an ordinary cache
    // miss and stays silent.
    if (!meta && Engine::Console::FirstTime("asset-meta:" + full))
        Log::WarningFormat("Meta file '{0}' cannot be read ({1}); its file counts as not cached.",
                           fileMetaPath, why);
    return meta;
}

void Cache::SaveFileMeta(const AssetMetadata& assetMetadata, const std::string& fileMetaPath,
                         TargetDirectory targetDirectory) {
    const std::string full = FullPath(fileMetaPath, targetDirectory);
    std::string what;
    if (std::error_code ec =
            Engine::AssetDatabase::WriteFileAtomically(full, assetMetadata.ToJson(), &what))
        throw std::system_error(ec, what + " (" + full + ")");
}

std::optional<Cache::Entry> Cache::FindEntry(const std::string& relativePath,
                                             TargetDirectory targetDirectory) {
    // The path is first taken as a base path. A readable meta here settles the answer: when its
    // file is missing, the stem is not tried.
    if (auto meta = LoadFileMeta(relativePath + MetaExtension, targetDirectory)) {
        std::string file = relativePath + meta->fileExtension;
        if (IsRegularFile(FullPath(file, targetDirectory)))
            return Entry{relativePath, std::move(file), std::move(*meta)};
        return std::nullopt;
    }
    std::string stem = WithoutExtension(relativePath);
    if (stem == relativePath) return std::nullopt;
    auto meta = LoadFileMeta(stem + MetaExtension, targetDirectory);
    // The recorded extension must rebuild the exact path asked for. With ".png" in
    // "Temp/a_1.meta", "Temp/a_1.png" is found, but "Temp/a_1.jpg" is not, although both have the
    // same stem.
    if (!meta || stem + meta->fileExtension != relativePath ||
        !IsRegularFile(FullPath(relativePath, targetDirectory)))
        return std::nullopt;
    return Entry{std::move(stem), relativePath, std::move(*meta)};
}

bool Cache::ContainsFile(const std::string& relativePath, TargetDirectory targetDirectory) {
    return FindEntry(relativePath, targetDirectory).has_value();
}

uint32_t Cache::GetFileVersion(const std::string& relativePath, TargetDirectory targetDirectory) {
    auto entry = FindEntry(relativePath, targetDirectory);
    if (!entry)
        throw FileNotFoundException("File \"" + relativePath + "\" could not be found in cache.");
    return entry->meta.fileVersion;
}

bool Cache::IsCachedVersionUpToDate(const std::string& relativePath, uint32_t requiredVersion) {
    auto entry = FindEntry(relativePath);
    if (!entry) return false;
    if (entry->meta.fileVersion > requiredVersion)
        Log::WarningFormat(
            "Cached resource '{0}' version is higher than required. It can cause unexpected "
            "error in future updates.",
            relativePath);
    // With 3 required, a cached 2 fails, 3 passes, and 5 passes after the warning above.
    return entry->meta.fileVersion >= requiredVersion;
}

std::optional<std::string> Cache::GetCachedFilePathForUrl(const std::string& remoteUrl,
                                                          uint32_t version, bool& isUpToDate) {
    isUpToDate = false;
    std::optional<AssetMetadata> meta;
    std::string path = AssetsUtility::GetTemporaryCachePathForUrl(remoteUrl, &meta);
    if (!meta || !IsRegularFile(FullPath(path))) return std::nullopt;
    if (meta->fileVersion > version)
        Log::WarningFormat(
            "Cached resource for URL '{0}' version is higher than required. It can cause "
            "unexpected error in future updates.",
            remoteUrl);
    // An outdated copy still has its path returned, and only this flag tells it apart: with 3
    // cached and 4 required, the caller gets the path and false.
    isUpToDate = meta->fileVersion >= version;
    return path;
}

bool Cache::MoveFile(const std::string& oldRelativePath, const std::string& newRelativePath,
                     TargetDirectory targetDirectory) {
    auto entry = FindEntry(oldRelativePath, targetDirectory);
    if (!entry) return false;
    // Paths name the same thing on both sides: base paths, or file paths with the extension.
    std::string newBase = newRelativePath;
    const std::string& ext = entry->meta.fileExtension;
    // For an entry stored with ".png" and asked for by file path, "Temp/b.png" becomes the base
    // "Temp/b"; otherwise the rename below would produce "Temp/b.png.png".
    if (entry->filePath == oldRelativePath && !ext.empty() && newRelativePath.ends_with(ext))
        newBase = newRelativePath.substr(0, newRelativePath.size() - ext.size());
    std::error_code ec;
    // An error here is not handled on its own: without the target folder the rename below fails,
    // and its error replaces this one in ec.
    fs::create_directories(fs::path(FullPath(newBase, targetDirectory)).parent_path(), ec);
    // The file first: a crash between the two renames leaves a file without a meta and a meta
    // without its file, which the start-up repair removes; never a meta naming a wrong file.
    fs::rename(FullPath(entry->filePath, targetDirectory),
               FullPath(newBase + entry->meta.fileExtension, targetDirectory), ec);
    if (ec) {
        Log::WarningFormat("Could not move cached file '{0}': {1}", entry->filePath, ec.message());
        return false;
    }
    fs::rename(FullPath(entry->basePath + MetaExtension, targetDirectory),
               FullPath(newBase + MetaExtension, targetDirectory), ec);
    if (ec) {
        Log::WarningFormat("Could not move meta file of '{0}': {1}", entry->filePath, ec.message());
        return false;
    }
    return true;
}

bool Cache::DeleteFile(const std::string& relativePath, bool deleteEmptyParentDirectories,
                       std::string* error) {
    std::error_code ec;
    std::string metaPath = relativePath + MetaExtension;
    if (!fs::exists(FullPath(metaPath), ec))
        metaPath = WithoutExtension(relativePath) + MetaExtension;
    const std::string base =
        metaPath.substr(0, metaPath.size() - std::string_view(MetaExtension).size());
    // Read before the removals, because only the meta knows the file's extension when the caller
    // gave a base path.
    auto meta = LoadFileMeta(metaPath);
    // For "Temp/a_1" stored as ".png" the list becomes "Temp/a_1.meta", "Temp/a_1" and
    // "Temp/a_1.png". Names that do not exist or appear twice do no harm, since fs::remove does
    // not report a missing path as an error.
    std::vector<std::string> doomed = {metaPath, relativePath};
    if (meta) doomed.push_back(base + meta->fileExtension);
    bool ok = true;
    for (const std::string& path : doomed) {
        std::error_code rc;
        fs::remove(FullPath(path), rc);
        // A failure does not stop the loop, so the remaining paths are still tried, and the first
        // reason is the one kept.
        if (rc && ok) {
            ok = false;
            if (error) *error = "cannot remove '" + path + "': " + rc.message();
        }
    }
    if (deleteEmptyParentDirectories) {
        const fs::path root = fs::path(Engine::Paths::persistentDataPath()).lexically_normal();
        // Climbs from the file's folder towards the root and stops before removing it. If the root
        // is spelled with a trailing slash, the comparison misses it but the prefix test ends the
        // climb, as "/data" does not start with "/data/".
        for (fs::path dir = fs::path(FullPath(relativePath)).parent_path().lexically_normal();
             dir != root && dir.has_relative_path() && dir.string().starts_with(root.string());
             dir = dir.parent_path()) {
            // The first folder that still holds something ends the climb, since its parents cannot
            // be empty either.
            if (!fs::is_empty(dir, ec) || ec || !fs::remove(dir, ec)) break;
        }
    }
    return ok;
}

std::vector<Cache::Entry> Cache::GetEntriesInDirectory(const std::string& relativePathToSearch) {
    std::vector<Entry> out;
    std::error_code ec;
    const fs::path folder = FullPath(relativePathToSearch);
    if (!fs::is_directory(folder, ec)) return out;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string name = it->path().filename().string();
        // An empty meta is passed over before parsing, so it causes no warning.
        if (!name.ends_with(MetaExtension) || it->file_size(ec) == 0) continue;
        std::string metaPath = Relative(it->path());
        // Unlike FindEntry, this does not check that the named file exists, so an entry can point
        // to a missing file.
        auto meta = LoadFileMeta(metaPath);
        if (!meta) continue;
        std::string base =
            metaPath.substr(0, metaPath.size() - std::string_view(MetaExtension).size());
        // Braced initializers run from left to right, so the extension is read before the record
        // is moved out.
        out.push_back(Entry{base, base + meta->fileExtension, std::move(*meta)});
    }
    return out;
}

std::vector<std::string> Cache::GetFilesInDirectory(const std::string& relativePathToSearch) {
    std::vector<std::string> out;
    for (auto& e : GetEntriesInDirectory(relativePathToSearch))
        out.push_back(std::move(e.filePath));
    return out;
}

std::optional<std::chrono::system_clock::time_point> Cache::GetLastAccessTimeToFile(
    const std::string& relativePath, TargetDirectory targetDirectory) {
    struct stat st {};
    if (::stat(FullPath(relativePath, targetDirectory).c_str(), &st) != 0) return std::nullopt;
    // Joins the seconds and nanoseconds of the access time, then cuts the sum to the clock's own
    // tick.
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(st.st_atim.tv_sec) +
            std::chrono::nanoseconds(st.st_atim.tv_nsec)));
}

void Cache::MarkAccessed(const std::string& relativePath) {
    // The first element is the access time and the second the modification time, which UTIME_OMIT
    // leaves unchanged.
    const timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_OMIT}};
    ::utimensat(AT_FDCWD, FullPath(relativePath).c_str(), times, 0);
}

std::vector<std::string> Cache::Repair(const std::string& relativePathToSearch) {
    std::vector<std::string> removed;
    std::error_code ec;
    const fs::path folder = FullPath(relativePathToSearch);
    if (!fs::is_directory(folder, ec)) return removed;

    // Metas and files are gathered first and matched later, because the walk may meet a file
    // before its meta.
    std::vector<fs::path> metas, files;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string name = it->path().filename().string();
        // Temporary names go into neither list. A download still being written would otherwise be
        // removed below as a file without a meta.
        if (pid_t owner = TemporaryOwner(name); owner != 0) {
            // Another copy of the game may be writing it right now.
            if (!ProcessIsAlive(owner)) {
                fs::remove(it->path(), ec);
                Log::InfoFormat("Removed unfinished download from the cache: {0}",
                                Relative(it->path()));
                removed.push_back(Relative(it->path()));
            }
            continue;
        }
        (name.ends_with(MetaExtension) ? metas : files).push_back(it->path());
    }
    // fs::remove returns false for a failure as well as for an absent path, so only real removals
    // are logged and returned, and a failure does not stop the repair.
    auto remove = [&](const fs::path& path, const char* why) {
        std::error_code rc;
        if (!fs::remove(path, rc)) return;
        Log::InfoFormat(why, Relative(path));
        removed.push_back(Relative(path));
    };
    std::set<fs::path> claimed;
    for (const fs::path& metaPath : metas) {
        const std::string base = metaPath.string().substr(
            0, metaPath.string().size() - std::string_view(MetaExtension).size());
        auto meta = LoadFileMeta(Relative(metaPath));
        if (!meta) {
            remove(metaPath, "Removed unreadable meta file from the cache: {0}");
            continue;  // its file, now unclaimed, goes below
        }
        // Built from the meta's own path as the walk gave it, so it compares equal to the entry
        // for the same file in files.
        fs::path file = base + meta->fileExtension;
        if (!IsRegularFile(file.string())) {
            remove(metaPath, "Removed meta file without its file from the cache: {0}");
            continue;
        }
        claimed.insert(file);
    }
    // Must follow the loop over metas, as claimed is complete only then. If "a.meta" records
    // ".png", "a.png" stays, while a leftover "a.jpg" beside it is removed.
    for (const fs::path& file : files)
        if (!claimed.count(file))
            remove(file, "Removed file without a meta file from the cache: {0}");
    return removed;
}

}  // namespace Talvane::Assets
