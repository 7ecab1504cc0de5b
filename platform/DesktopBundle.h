#pragma once
// "android.os.Bundle" on the desktop: keys with typed values, in the order they were put. The
// analytics binding fills one per event ("putString", "putInt", ...); the launch intent's
// extras come as one ("size", "keySet", "get"). Thread-safe.

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/NativeObject.h"

namespace Platform {

class DesktopBundle final : public NativeObject {
public:
    static constexpr const char* kClassName = "android.os.Bundle";
    DesktopBundle();

    void Put(const std::string& key, NativeValue value);
    // The value under `key`; null when there is none.
    NativeValue Get(const std::string& key) const;
    std::vector<std::pair<std::string, NativeValue>> entries() const;
    // The entries as a JSON object (numbers and texts as they are, objects described).
    nlohmann::json ToJson() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, NativeValue>> entries_;
};

}  // namespace Platform
