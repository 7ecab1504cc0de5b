/*
 * Answers a value from memory, else from its file, else by making one and writing it out. The map
 * of remembered values, keyed by full path, is shared by ReadOrMake and Forget under one mutex.
 */
#include "platform/InstallationFile.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>

#include "engine/core/Console.h"
#include "engine/core/ContentError.h"
#include "engine/data/AssetDatabase.h"
#include "engine/io/Paths.h"

namespace fs = std::filesystem;

namespace Platform {
namespace {
std::mutex gMutex;
std::map<std::string, std::string>& Remembered() {
    static std::map<std::string, std::string> values;  // file path -> value
    return values;
}
}  // namespace

std::string InstallationFile::ReadOrMake(const std::string& fileName,
                                         const std::function<bool(const std::string&)>& valid,
                                         const std::function<std::string()>& make, bool* made) {
    std::string path = (fs::path(Engine::Paths::persistentDataPath()) / fileName).string();
    // Held to the end, so two first callers get the same value. `valid` and `make` run under it
    // and must not call ReadOrMake or Forget; RandomHex takes no lock.
    std::lock_guard lock(gMutex);
    if (made) *made = false;
    if (auto it = Remembered().find(path); it != Remembered().end()) return it->second;
    std::string value;
    {
        // A missing file leaves the value empty, so `valid` must refuse the empty string for a new
        // one to be made.
        std::ifstream in(path, std::ios::binary);
        std::getline(in, value);
    }
    if (!valid(value)) {
        value = make();
        if (made) *made = true;
        try {
            Engine::AssetDatabase::WriteTextAtomically(path, value + "\n");
        } catch (const Engine::ContentError& e) {
            Engine::Console::LogWarning("Cannot keep " + fileName +
                                        " (it serves this run): " + e.what());
        }
    }
    Remembered()[path] = value;
    return value;
}

std::string InstallationFile::RandomHex(size_t digits) {
    std::random_device rd;
    static const char* hex = "0123456789abcdef";
    std::string out;
    // 16 divides the range of rd() evenly, so the remainder favours no digit.
    for (size_t i = 0; i < digits; ++i) out += hex[rd() % 16];
    return out;
}

void InstallationFile::Forget() {
    std::lock_guard lock(gMutex);
    Remembered().clear();
}

}  // namespace Platform
