// libFuzzer harness for the physics layer settings (content/physics/LayerCollisionMatrix.json:
// layer names and the pairs of layers that do not collide). A refused file says why and changes
// nothing; an accepted one names each layer it was given and ignores exactly the pairs it lists.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/ContentError.h"
#include "engine/physics/Physics.h"

using Engine::Physics;

namespace {
constexpr int kLayers = Physics::kLayerCount;

struct Settings {
    std::array<std::string, kLayers> names;
    std::array<int32_t, kLayers> masks;
    bool operator==(const Settings&) const = default;
};

Settings Current() {
    Settings s;
    for (int i = 0; i < kLayers; ++i) {
        s.names[size_t(i)] = Physics::LayerToName(i);
        s.masks[size_t(i)] = Physics::GetLayerCollisionMask(i);
    }
    return s;
}

// The layer a pair's entry names, as an accepted file must mean it.
int LayerOf(const nlohmann::json& v) {
    if (v.is_string()) return Physics::NameToLayer(v.get<std::string>());
    if (!v.is_number_integer()) return -1;
    if (v.is_number_unsigned())
        return v.get<uint64_t>() < uint64_t(kLayers) ? int(v.get<uint64_t>()) : -1;
    const int64_t n = v.get<int64_t>();
    return n >= 0 && n < kLayers ? int(n) : -1;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    Physics::ResetLayerSettings();
    Physics::IgnoreLayerCollision(1, 2);  // a setting a refused file must leave in place
    const Settings before = Current();
    try {
        Physics::LoadLayerSettingsFromText(text, "fuzz.json");
    } catch (const Engine::ContentError& e) {
        if (e.reason().empty() || Current() != before) __builtin_trap();
        return 0;
    }
    const nlohmann::json doc = nlohmann::json::parse(text);  // accepted, so JSON
    if (auto it = doc.find("layers"); it != doc.end())
        for (const auto& [key, name] : it->items())
            if (Physics::LayerToName(std::stoi(key)) != name.get<std::string>()) __builtin_trap();
    // Every pair listed is ignored both ways; every other pair collides.
    std::array<uint32_t, kLayers> expected;
    expected.fill(0xFFFFFFFFu);
    if (auto it = doc.find("ignoreCollisions"); it != doc.end())
        for (const auto& pair : *it) {
            const int a = LayerOf(pair.at(0)), b = LayerOf(pair.at(1));
            if (a < 0 || b < 0) __builtin_trap();
            expected[size_t(a)] &= ~(1u << b);
            expected[size_t(b)] &= ~(1u << a);
        }
    for (int i = 0; i < kLayers; ++i)
        if (uint32_t(Physics::GetLayerCollisionMask(i)) != expected[size_t(i)]) __builtin_trap();
    return 0;
}
