#pragma once
// The asset cache in the persistent data folder. Every cached file has a meta file beside it
// (AssetMetadata) recording its version, content type and the extension it was stored with:
//
//     AssetBundles/<resource>[/<variant>][<extension>]   configured resources
//     AssetBundles/<resource>[/<variant>].meta
//     Temp/<name>_<hash>[<extension>]                    temporary resources (by URL)
//     Temp/<name>_<hash>.meta
//
// A file counts as cached only when its meta file reads back and the file it names exists.
// Meta files are written through a temporary file, synced and renamed, after the file they
// describe is complete, so that a crash at any point leaves either the old entry or the new
// one. Paths are relative to the persistent data folder unless a TargetDirectory says
// otherwise; separators are '/'. Main thread.

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets/AssetMetadata.h"
#include "assets/TargetDirectory.h"

namespace Talvane::Assets {

class FileNotFoundException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Cache {
public:
    static constexpr const char* MetaExtension = ".meta";
    static constexpr const char* ResourcesRelativePath = "AssetBundles";
    static constexpr const char* TemporaryFilesRelativePath = "Temp";

    // A cache entry: the meta's path without ".meta", the file's path (the same plus the
    // recorded extension) and the record.
    struct Entry {
        std::string basePath;
        std::string filePath;
        AssetMetadata meta;
    };

    // Writes the meta for the file `relativePath` + `fileExtension`. InvalidOperationException
    // when that file does not exist; std::system_error when the meta cannot be written.
    static void CreateFileMeta(const std::string& relativePath, uint32_t version,
                               const std::optional<std::string>& mimeType,
                               const std::string& fileExtension, const std::string& url = {});
    // Null when there is no meta file or it cannot be read as one (logged once per path).
    static std::optional<AssetMetadata> LoadFileMeta(
        const std::string& fileMetaPath,
        TargetDirectory targetDirectory = TargetDirectory::PersistentDataPath);
    // Through a synced temporary file and a rename; std::system_error on failure.
    static void SaveFileMeta(const AssetMetadata& assetMetadata, const std::string& fileMetaPath,
                             TargetDirectory targetDirectory = TargetDirectory::PersistentDataPath);

    // The entry for `relativePath`: a base path whose meta is `relativePath` + ".meta", or a
    // file path whose meta is named without its extension. Null when the meta is missing or
    // damaged or the file it names is missing.
    static std::optional<Entry> FindEntry(
        const std::string& relativePath,
        TargetDirectory targetDirectory = TargetDirectory::PersistentDataPath);
    static bool ContainsFile(const std::string& relativePath,
                             TargetDirectory targetDirectory = TargetDirectory::PersistentDataPath);
    // FileNotFoundException when the file or its meta is missing.
    static uint32_t GetFileVersion(
        const std::string& relativePath,
        TargetDirectory targetDirectory = TargetDirectory::PersistentDataPath);
    // Warns when the recorded version is higher than required.
    static bool IsCachedVersionUpToDate(const std::string& relativePath, uint32_t requiredVersion);
    // The cached temporary file of `remoteUrl`, or null (isUpToDate false) when there is none.
    static std::optional<std::string> GetCachedFilePathForUrl(const std::string& remoteUrl,
                                                              uint32_t version, bool& isUpToDate);
    // Moves a file and its meta (only when both exist); false when nothing was moved.
    static bool MoveFile(const std::string& oldRelativePath, const std::string& newRelativePath,
                         TargetDirectory targetDirectory = TargetDirectory::PersistentDataPath);
    // Deletes the meta file, then the file; with `deleteEmptyParentDirectories` also the folders
    // that became empty, upwards, never the persistent data folder itself. False (with the
    // reason in `error`) when the meta file or the file is still there afterwards.
    static bool DeleteFile(const std::string& relativePath, bool deleteEmptyParentDirectories,
                           std::string* error = nullptr);
    // The file path of every readable meta file below the folder (all depths).
    static std::vector<std::string> GetFilesInDirectory(const std::string& relativePathToSearch);
    static std::vector<Entry> GetEntriesInDirectory(const std::string& relativePathToSearch);
    // Null when the file is missing.
    static std::optional<std::chrono::system_clock::time_point> GetLastAccessTimeToFile(
        const std::string& relativePath,
        TargetDirectory targetDirectory = TargetDirectory::PersistentDataPath);
    // Records a use of the file now (file systems mounted without access times keep none).
    static void MarkAccessed(const std::string& relativePath);

    // Clears what interrupted runs left below the folder: temporary files of downloads and meta
    // writes whose process is gone, damaged meta files (with the file they were for), meta
    // files without their file and files without a meta file. Each removal is logged; the
    // removed paths are returned.
    static std::vector<std::string> Repair(const std::string& relativePathToSearch);

    // Absolute path of a cache path.
    static std::string FullPath(
        const std::string& relativePath,
        TargetDirectory targetDirectory = TargetDirectory::PersistentDataPath);
};

}  // namespace Talvane::Assets
