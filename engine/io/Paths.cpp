#include "engine/io/Paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "engine/core/Console.h"

#ifndef BILLOW_CONTENT_DIR
#define BILLOW_CONTENT_DIR "content"
#endif

namespace Engine {
namespace {
namespace fs = std::filesystem;

struct State {
    std::mutex mutex;
    std::string dataPath;
    std::string persistentDataPath;
    std::string temporaryCachePath;
    bool persistentExplicit = false;
    bool cacheExplicit = false;
    bool persistentCreated = false;
    bool cacheCreated = false;
};

State& S() {
    static State s;
    return s;
}

std::string Absolute(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    return (ec ? fs::path(path) : p).lexically_normal().string();
}

// Ours alone: a real folder (not a link), owned by this user, closed to everyone else.
bool IsPrivateFolder(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}

// Without a home folder the data go to the temporary folder, which every user can write to: a
// name there may already be taken by someone else's folder or link. The usual name is used
// only when it is (or can be made) our private folder; otherwise a fresh private one is made.
std::string PrivateTemporaryFolder(const char* name) {
    std::string base = "/tmp";
    if (const char* t = std::getenv("TMPDIR"); t && t[0] == '/') base = t;
    std::string path = base + "/" + name + "-" + std::to_string(::getuid());
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) path.clear();
    if (!path.empty() && !IsPrivateFolder(path)) {
        Console::LogWarning("'" + path + "' is not a private folder of this user; not using it");
        path.clear();
    }
    if (path.empty()) {
        std::string pattern = base + "/" + name + "-" + std::to_string(::getuid()) + "-XXXXXX";
        path = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    if (path.empty()) {
        Console::LogError(std::string("Cannot make a private folder for ") + name + " in '" + base +
                          "'");
        return base + "/" + name + "-" + std::to_string(::getuid());
    }
    return path;
}

std::string FromEnvironment(const char* xdgVar, const char* homeRelative, const char* tmpName) {
    if (const char* xdg = std::getenv(xdgVar); xdg && *xdg && xdg[0] == '/')
        return std::string(xdg) + "/billow";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/" + homeRelative + "/billow";
    std::string path = PrivateTemporaryFolder(tmpName);
    if (Console::FirstTime(std::string("paths:nohome:") + xdgVar))
        Console::LogWarning(std::string("Neither HOME nor ") + xdgVar + " is set: using '" + path +
                            "', which the system may empty; pass --data-dir to choose");
    return path;
}

// A folder we cannot create is reported once per setting; callers then fail on their own
// file operations with their own errors, which is better than silently writing elsewhere.
void Ensure(const std::string& path, bool& created) {
    if (created) return;
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) Console::LogError("Cannot create folder '" + path + "': " + ec.message());
    created = true;
}

// Trailing slashes would make every caller's `path + "/" + name` carry a double slash.
std::string Clean(std::string path) {
    std::string p = Absolute(path);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}
}  // namespace

std::string Paths::dataPath() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    if (s.dataPath.empty()) s.dataPath = Clean(BILLOW_CONTENT_DIR);
    return s.dataPath;
}

void Paths::SetDataPath(std::string path) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.dataPath = path.empty() ? std::string() : Clean(std::move(path));
}

std::string Paths::streamingAssetsPath() {
    return dataPath() + "/StreamingAssets";
}

std::string Paths::persistentDataPath() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    if (s.persistentDataPath.empty()) {
        s.persistentDataPath = Clean(FromEnvironment("XDG_DATA_HOME", ".local/share", "billow"));
        s.persistentCreated = false;
    }
    Ensure(s.persistentDataPath, s.persistentCreated);
    return s.persistentDataPath;
}

void Paths::SetPersistentDataPath(std::string path) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.persistentExplicit = !path.empty();
    s.persistentDataPath = path.empty() ? std::string() : Clean(std::move(path));
    s.persistentCreated = false;
    if (!s.cacheExplicit) {
        s.temporaryCachePath.clear();
        s.cacheCreated = false;
    }
}

std::string Paths::temporaryCachePath() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    if (s.temporaryCachePath.empty()) {
        // A run given its own data folder keeps its cache there too, so two runs with
        // different --data-dir never see each other's files.
        s.temporaryCachePath =
            s.persistentExplicit
                ? s.persistentDataPath + "/Cache"
                : Clean(FromEnvironment("XDG_CACHE_HOME", ".cache", "billow-cache"));
        s.cacheCreated = false;
    }
    Ensure(s.temporaryCachePath, s.cacheCreated);
    return s.temporaryCachePath;
}

void Paths::SetTemporaryCachePath(std::string path) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.cacheExplicit = !path.empty();
    s.temporaryCachePath = path.empty() ? std::string() : Clean(std::move(path));
    s.cacheCreated = false;
}

}  // namespace Engine
