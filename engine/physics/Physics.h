#pragma once
// The physics world: one for every loaded scene. It steps at each fixed step (0.02 s of scaled
// time by default) after the behaviours' FixedUpdate, then delivers contact callbacks: all
// exits, then enters, then stays. Enter and Stay both fire in the step a contact begins, so
// Stay runs in every step of contact, exactly once per step.
//
// The world installs itself into the engine loop the first time a collider or body is
// enabled; Install() does it up front (idempotent).

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace Engine {

class Collider;
class Rigidbody;
class Transform;

struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0.0f;
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;
    Transform* transform = nullptr;
};

enum class QueryTriggerInteraction { UseGlobal = 0, Ignore = 1, Collide = 2 };

class Physics {
public:
    static constexpr int kLayerCount = 32;
    static constexpr int32_t kAllLayers = -1;

    static void Install();
    static bool installed();

    static Vector3 gravity();
    static void SetGravity(Vector3 g);
    // Whether queries see triggers when they pass UseGlobal (true by default).
    static bool queriesHitTriggers();
    static void SetQueriesHitTriggers(bool on);

    // The closest hit along the ray within `maxDistance` on a layer of `layerMask`.
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit,
                        float maxDistance = 1e30f, int32_t layerMask = kAllLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance = 1e30f,
                        int32_t layerMask = kAllLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static std::vector<RaycastHit> RaycastAll(
        Vector3 origin, Vector3 direction, float maxDistance = 1e30f,
        int32_t layerMask = kAllLayers,
        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    // The layer collision matrix: whether objects on two layers touch (collide or trigger).
    static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layerA, int layerB);
    // The layers that `layer` touches, as a mask.
    static int32_t GetLayerCollisionMask(int layer);
    // Every layer touches every layer, names cleared to the built-in ones.
    static void ResetLayerSettings();

    // Layer names and the matrix from a JSON document:
    //   {"layers": {"7": "Skirt", ...}, "ignoreCollisions": [["Limb", "Player"], [3, 11]]}
    // Pairs name layers by name or number. Throws ContentError naming the file on bad input,
    // leaving the current settings as they were.
    static void LoadLayerSettings(const std::string& file);
    static void LoadLayerSettingsFromText(std::string_view json, const std::string& fileName);

    // -1 for an unknown name.
    static int NameToLayer(std::string_view name);
    static std::string LayerToName(int layer);
    // The mask of the named layers; unknown names are skipped.
    static int32_t GetMask(std::initializer_list<std::string_view> names);
};

}  // namespace Engine
