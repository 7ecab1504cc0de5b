/*
 * Static front for the one PhysicsWorld. Settings and queries go through PhysicsWorld::Get(),
 * which creates the world on first use, while installed() asks without creating it. Layer numbers
 * are checked here before they index the world's arrays, and a bad one is ignored or gets a
 * neutral answer. Changes to the collision matrix end in LayersChanged, so that overlaps found
 * under the old masks are filtered again.
 */
#include "engine/physics/Physics.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/ContentError.h"
#include "engine/physics/PhysicsWorld.h"

namespace Engine {

void Physics::Install() {
    PhysicsWorld::Get();
}
bool Physics::installed() {
    return PhysicsWorld::IfInstalled() != nullptr;
}

Vector3 Physics::gravity() {
    return PhysicsWorld::Get().gravity();
}
void Physics::SetGravity(Vector3 g) {
    // A vector that is not finite is dropped and the old gravity stays, since it would spread into
    // the velocity of every falling body.
    if (g.IsFinite()) PhysicsWorld::Get().SetGravity(g);
}
bool Physics::queriesHitTriggers() {
    return PhysicsWorld::Get().queriesHitTriggers;
}
void Physics::SetQueriesHitTriggers(bool on) {
    PhysicsWorld::Get().queriesHitTriggers = on;
}

namespace {
bool HitTriggers(QueryTriggerInteraction q) {
    if (q == QueryTriggerInteraction::UseGlobal) return PhysicsWorld::Get().queriesHitTriggers;
    return q == QueryTriggerInteraction::Collide;
}
bool ValidLayer(int l) {
    return l >= 0 && l < Physics::kLayerCount;
}
}  // namespace

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance,
                      int32_t layerMask, QueryTriggerInteraction triggers) {
    // The last argument asks for the closest hit alone, so the list holds one entry at most. `hit`
    // is left untouched on a miss.
    auto hits = PhysicsWorld::Get().Raycast(origin, direction, maxDistance, layerMask,
                                            HitTriggers(triggers), false);
    if (hits.empty()) return false;
    hit = hits.front();
    return true;
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask,
                      QueryTriggerInteraction triggers) {
    RaycastHit hit;
    return Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

std::vector<RaycastHit> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                            int32_t layerMask, QueryTriggerInteraction triggers) {
    return PhysicsWorld::Get().Raycast(origin, direction, maxDistance, layerMask,
                                       HitTriggers(triggers), true);
}

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (!ValidLayer(a) || !ValidLayer(b)) return;
    auto& w = PhysicsWorld::Get();
    if (ignore) {
        // The matrix is kept symmetric, because the pair filter reads just one side's row.
        // Ignoring layers 3 and 11 clears bit 11 of masks[3] and bit 3 of masks[11].
        w.masks[size_t(a)] &= ~(1u << b);
        w.masks[size_t(b)] &= ~(1u << a);
    } else {
        w.masks[size_t(a)] |= 1u << b;
        w.masks[size_t(b)] |= 1u << a;
    }
    w.LayersChanged();
}

bool Physics::GetIgnoreLayerCollision(int a, int b) {
    if (!ValidLayer(a) || !ValidLayer(b)) return false;
    return !((PhysicsWorld::Get().masks[size_t(a)] >> b) & 1u);
}

int32_t Physics::GetLayerCollisionMask(int layer) {
    if (!ValidLayer(layer)) return 0;
    // A layer that touches all 32 has every bit set and comes back as -1, the same value as
    // kAllLayers.
    return int32_t(PhysicsWorld::Get().masks[size_t(layer)]);
}

void Physics::ResetLayerSettings() {
    auto& w = PhysicsWorld::Get();
    w.ResetLayers();
    w.LayersChanged();
}

void Physics::LoadLayerSettings(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ContentError(file, "", "cannot be opened");
    std::stringstream ss;
    ss << in.rdbuf();
    LoadLayerSettingsFromText(ss.str(), file);
}

void Physics::LoadLayerSettingsFromText(std::string_view text, const std::string& file) {
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        // Also a number too large for a double, which the library reports as out of range.
        throw ContentError(file, "", std::string("is not valid JSON: ") + e.what());
    }
    if (!doc.is_object()) throw ContentError(file, "", "must hold a JSON object");
    // Built aside and swapped in at the end, so a bad file changes nothing.
    std::array<std::string, kLayerCount> names = PhysicsWorld::Get().layerNames;
    std::array<uint32_t, kLayerCount> masks;
    // The matrix starts with everything touching, while the names start from the present ones. A
    // load therefore replaces all earlier ignored pairs but keeps the names of layers the document
    // does not list.
    masks.fill(0xFFFFFFFFu);
    if (auto it = doc.find("layers"); it != doc.end()) {
        if (!it->is_object()) throw ContentError(file, "layers", "must be an object");
        for (auto& [key, value] : it->items()) {
            int n = -1;
            // from_chars stops at the first character it cannot use, so "7x" parses as 7 with `p`
            // short of the end; the test below needs the whole key consumed.
            auto [p, ec] = std::from_chars(key.data(), key.data() + key.size(), n);
            // Written plainly: "08" beside "8" would name one layer twice.
            if (ec != std::errc() || p != key.data() + key.size() || !ValidLayer(n) ||
                key != std::to_string(n))
                throw ContentError(file, "layers." + key, "is not a layer number from 0 to 31");
            if (!value.is_string() || value.get<std::string>().empty())
                throw ContentError(file, "layers." + key, "must be a non-empty name");
            names[size_t(n)] = value.get<std::string>();
        }
    }
    // Runs after the "layers" section has been read, so a pair may use a name the same document
    // introduces. If two layers share a name, the lower number wins.
    auto layerOf = [&](const nlohmann::json& v, const std::string& place) {
        if (v.is_number_integer()) {
            // Read whole: as an int, 4294967299 would wrap to layer 3.
            if (v.is_number_unsigned() ? v.get<uint64_t>() < uint64_t(kLayerCount)
                                       : v.get<int64_t>() >= 0 && v.get<int64_t>() < kLayerCount)
                return int(v.get<int64_t>());
        } else if (v.is_string()) {
            // Unnamed layers have an empty name: "" names none of them.
            for (int i = 0; i < kLayerCount; ++i)
                if (!names[size_t(i)].empty() && names[size_t(i)] == v.get<std::string>()) return i;
            throw ContentError(file, place, "names no layer: '" + v.get<std::string>() + "'");
        }
        // Reached by integers outside 0 to 31 and by values of other types, such as 3.5 or null.
        throw ContentError(file, place, "must be a layer name or a number from 0 to 31");
    };
    if (auto it = doc.find("ignoreCollisions"); it != doc.end()) {
        if (!it->is_array()) throw ContentError(file, "ignoreCollisions", "must be an array");
        for (size_t i = 0; i < it->size(); ++i) {
            const auto& pair = (*it)[i];
            std::string place = "ignoreCollisions[" + std::to_string(i) + "]";
            if (!pair.is_array() || pair.size() != 2)
                throw ContentError(file, place, "must be a pair of layers");
            int a = layerOf(pair[0], place);
            int b = layerOf(pair[1], place);
            // A pair such as [3, 3] is allowed: both lines clear bit 3 of masks[3], and objects on
            // layer 3 stop touching one another.
            masks[size_t(a)] &= ~(1u << b);
            masks[size_t(b)] &= ~(1u << a);
        }
    }
    // The document has passed all its checks by here, so none of the ContentErrors above can leave
    // names and matrix half replaced.
    auto& w = PhysicsWorld::Get();
    w.layerNames = names;
    w.masks = masks;
    w.LayersChanged();
}

int Physics::NameToLayer(std::string_view name) {
    const auto& names = PhysicsWorld::Get().layerNames;
    // An empty name is refused, as it would otherwise match the first unnamed layer. The lowest
    // matching number is returned.
    for (int i = 0; i < kLayerCount; ++i)
        if (!name.empty() && names[size_t(i)] == name) return i;
    return -1;
}

std::string Physics::LayerToName(int layer) {
    // An unnamed layer and a number out of range both give an empty string.
    return ValidLayer(layer) ? PhysicsWorld::Get().layerNames[size_t(layer)] : std::string();
}

int32_t Physics::GetMask(std::initializer_list<std::string_view> names) {
    uint32_t mask = 0;
    // If no name is known the mask is 0, which matches no layer.
    for (auto n : names)
        if (int l = NameToLayer(n); l >= 0) mask |= 1u << l;
    return int32_t(mask);
}

}  // namespace Engine
