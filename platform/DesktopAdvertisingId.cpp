/*
 * Keeps one random UUID per data folder in a file and reports it together with the tracking
 * choice, which is the mere presence of a second file. Identifier tries a cache keyed by file
 * path, then the file, and last makes and stores a new UUID, all under one mutex so that
 * simultaneous first calls agree on one value. Request gathers both answers and posts the callback
 * to the main-thread queue.
 */
#include "platform/DesktopAdvertisingId.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>

#include "engine/core/Console.h"
#include "engine/core/ContentError.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/data/AssetDatabase.h"
#include "engine/io/Paths.h"

namespace fs = std::filesystem;

namespace Platform {
namespace {
std::mutex mutex;
std::map<std::string, std::string>& Cache() {
    static std::map<std::string, std::string> cache;  // file path -> identifier
    return cache;
}

// Checks the shape only: 36 characters, dashes at 8, 13, 18 and 23, hex digits of either case
// elsewhere. The version and variant bits are not looked at.
bool IsUuid(const std::string& s) {
    if (s.size() != 36) return false;
    for (size_t i = 0; i < s.size(); ++i) {
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? s[i] != '-' : !std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
    }
    return true;
}

std::string NewUuid() {
    std::random_device rd;
    unsigned char b[16];
    for (auto& c : b) c = static_cast<unsigned char>(rd());
    // The mask keeps the low four bits and the OR sets the high ones: 0xab becomes 0x0b, then
    // 0x4b.
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);  // version 4
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);  // RFC 4122 variant
    // 32 hex digits, 4 dashes and the terminating zero.
    char out[37];
    std::snprintf(out, sizeof out,
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return out;
}

}  // namespace

NativeResult DesktopAdvertisingId::Identifier() {
    fs::path path = fs::path(Engine::Paths::persistentDataPath()) / kFileName;
    std::lock_guard lock(mutex);
    // A hit skips the disk, so a file changed while the process runs goes unnoticed until
    // ForgetCached.
    if (auto it = Cache().find(path.string()); it != Cache().end())
        return NativeResult::Ok(ToNative(it->second));

    std::error_code ec;
    if (fs::exists(path, ec)) {
        std::ifstream in(path, std::ios::binary);
        std::string text;
        std::getline(in, text);
        // A last line without a newline sets eof and still counts as read. An empty file gets here
        // too, fails the check and is replaced.
        if (in || in.eof()) {
            if (IsUuid(text)) {
                Cache()[path.string()] = text;
                return NativeResult::Ok(ToNative(text));
            }
            Engine::Console::LogWarning(path.string() +
                                        " does not hold an advertising identifier; a new one "
                                        "is made");
        }
    }
    std::string id = NewUuid();
    try {
        // Written beside and renamed over, so a crash leaves the old file or the new one.
        Engine::AssetDatabase::WriteTextAtomically(path.string(), id + "\n");
    } catch (const Engine::ContentError& e) {
        // Nothing is cached on failure, so the next call tries again with another UUID.
        return NativeResult::Fail(NativeError::Failed, e.what());
    }
    Cache()[path.string()] = id;
    return NativeResult::Ok(ToNative(id));
}

bool DesktopAdvertisingId::IsTrackingLimited() {
    std::error_code ec;
    return fs::exists(fs::path(Engine::Paths::persistentDataPath()) / kLimitTrackingFileName, ec);
}

bool DesktopAdvertisingId::SetTrackingLimited(bool limited) {
    fs::path path = fs::path(Engine::Paths::persistentDataPath()) / kLimitTrackingFileName;
    std::error_code ec;
    // Removing a file that is not there returns false; the second test turns that into success,
    // since the wanted state holds.
    if (!limited) return fs::remove(path, ec) || !fs::exists(path, ec);
    try {
        Engine::AssetDatabase::WriteTextAtomically(path.string(), "");
    } catch (const Engine::ContentError& e) {
        Engine::Console::LogWarning(std::string("Ad tracking could not be limited: ") + e.what());
        return false;
    }
    return true;
}

bool DesktopAdvertisingId::Request(Engine::Application::AdvertisingIdCallback callback) {
    if (!callback) return false;
    // The identifier and the tracking choice are taken now, on the calling thread; a change made
    // before the queue drains does not reach this callback.
    NativeResult id = Identifier();
    bool tracking = !IsTrackingLimited();
    Engine::MainThreadQueue::Post([callback = std::move(callback), id = std::move(id), tracking] {
        if (auto text = id.AsString())
            callback(*text, tracking, "");
        else
            callback("", false, id.message);
    });
    return true;
}

void DesktopAdvertisingId::ForgetCached() {
    std::lock_guard lock(mutex);
    Cache().clear();
}

}  // namespace Platform
