#pragma once
// Internal: the Bullet world behind Physics, Rigidbody and Collider. Nothing outside
// engine/physics includes this (it pulls in Bullet).
//
// [SECTION] index of PhysicsWorld.cpp
//   registration      colliders and bodies entering and leaving the world
//   shapes            building shapes and compounds, reporting bad sizes once
//   step              transforms in, forces, stepSimulation, transforms out
//   contacts          manifolds to enter/stay/exit, delivery to behaviours
//   queries           raycasts
//   layers            the collision matrix and the pair filter

#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/EngineSystem.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"

namespace Engine {

class Collider;
class GameObject;
class Rigidbody;
class Transform;
struct BodyState;
struct ColliderState;

// What every btCollisionObject we add points to (its user pointer).
struct Proxy {
    enum Kind { Static, Trigger, Body } kind = Static;
    ColliderState* collider = nullptr;  // Static and Trigger
    BodyState* body = nullptr;          // Body; for a Trigger, the body it rides on (or null)
    int layer = 0;
};

struct ColliderState {
    Collider* collider = nullptr;
    // The collider's object and transform, fixed for its life; kept here so that the step can
    // fetch them ahead of use (PreStep).
    GameObject* gameObject = nullptr;
    Transform* transform = nullptr;
    BodyState* body = nullptr;  // the body it belongs to, null when standalone
    Transform* parentSeen = nullptr;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;  // standalone or trigger riding a body
    Proxy proxy;
    uint32_t version = ~0u;                          // transform version the pose was taken at
    Vector3 scale{1, 1, 1};                          // lossy scale the shape was built for
    btTransform local = btTransform::getIdentity();  // pose relative to the body
    int childIndex = -1;                             // in the body's compound
    bool inWorld = false;
    bool shapeDirty = true;
    bool attachDirty = true;
    bool triggerSeen = false;
    bool reportedBadSize = false;
    bool reportedBadPose = false;
    // Whether any behaviour hears this collider's contacts, with what it was worked out from:
    // the component count and last component of its object and of its body's object.
    // Components are only ever added at the end, so an unchanged count and last component
    // mean an unchanged set.
    struct ReceiverKey {
        const GameObject* bodyObject = nullptr;
        size_t count[2] = {~size_t(0), ~size_t(0)};
        uint64_t last[2] = {0, 0};
        bool operator==(const ReceiverKey&) const = default;
    } receiverKey;
    bool hasReceivers = true;
};

struct BodyState {
    Rigidbody* rb = nullptr;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btEmptyShape> empty;
    std::unique_ptr<btRigidBody> body;
    Proxy proxy;
    std::vector<ColliderState*> solids;  // compound children, by index
    std::vector<ColliderState*> triggers;
    bool inWorld = false;
    bool compoundDirty = true;
    bool kinematicSeen = false;
    int layer = 0;
    // The pose written to the transform, to tell game code's moves from ours.
    uint32_t writtenVersion = ~0u;
    Vector3 writtenPosition;
    Quaternion writtenRotation;
    btTransform previous = btTransform::getIdentity();  // for interpolation
    btTransform current = btTransform::getIdentity();
    bool reportedBadState = false;
};

class PhysicsWorld final : public EngineSystem {
public:
    // The world, installing it into the loop on first use.
    static PhysicsWorld& Get();
    static PhysicsWorld* IfInstalled();

    int order() const override { return -100; }
    FramePart framePart() const override { return FramePart::Physics; }
    void OnFixedStep() override;
    void OnUpdate() override;
    void OnReset() override;

    void AddCollider(Collider* c);
    void RemoveCollider(Collider* c);
    void ColliderShapeChanged(Collider* c);
    void ColliderTriggerChanged(Collider* c);
    void AddBody(Rigidbody* rb);
    void RemoveBody(Rigidbody* rb);
    void BodySettingsChanged(Rigidbody* rb);  // mass, kinematic, gravity, ccd, freeze

    btRigidBody* BulletBody(const Rigidbody* rb) const;
    Rigidbody* AttachedBody(const Collider* c) const;
    bool HasShape(const Collider* c) const;

    // Queries bring moved colliders up to date first.
    void SyncTransforms();
    std::vector<RaycastHit> Raycast(Vector3 origin, Vector3 direction, float maxDistance,
                                    int32_t mask, bool hitTriggers, bool all);

    Vector3 gravity() const { return gravity_; }
    void SetGravity(Vector3 g);
    bool queriesHitTriggers = true;

    // Layer matrix: bit b of masks[a] set when layers a and b touch.
    std::array<uint32_t, Physics::kLayerCount> masks;
    std::array<std::string, Physics::kLayerCount> layerNames;
    void ResetLayers();
    void LayersChanged();  // re-filters every pair

    // The bare Bullet world, for the benchmark's side-by-side figure.
    btDiscreteDynamicsWorld& bullet() { return *world_; }

private:
    PhysicsWorld();
    struct PairState {
        Ref<Collider> a, b;
        // a's and b's instance ids (a has the lower one): the order events are sent in, so a
        // run repeats whatever addresses the colliders were given.
        uint64_t idA = 0, idB = 0;
        bool trigger = false;
        bool seen = false;
        bool fresh = true;
        std::vector<ContactPoint> contactsA;  // as seen from a
    };
    using PairKey = std::pair<const void*, const void*>;
    struct PairHash {
        size_t operator()(const PairKey& k) const {
            return std::hash<const void*>()(k.first) * 31 ^ std::hash<const void*>()(k.second);
        }
    };

    // registration
    void ResolveTopology();
    void PlaceCollider(ColliderState& s);
    void UnplaceCollider(ColliderState& s);
    void AddBodyToWorld(BodyState& b);
    void RemoveBodyFromWorld(BodyState& b);
    void DropPairsOf(Collider* c, bool notify);
    // shapes
    bool BuildShape(ColliderState& s);
    void RebuildCompound(BodyState& b);
    void ApplyBodySettings(BodyState& b);
    // step
    void PreStep(float dt);
    void PostStep(float dt);
    void SyncColliders();
    void SyncCollider(ColliderState& s);
    void SyncBodyIn(BodyState& b, float dt);
    void PlaceRidingTriggers(BodyState& b);
    void WriteBodyPose(BodyState& b, const btTransform& t);
    // contacts
    void GatherContacts();
    void Deliver();
    bool HasReceivers(Collider* self);
    void SendTrigger(Collider* self, Collider* other, int kind);
    void SendCollision(Collider* self, Collider* other, const std::vector<ContactPoint>& contacts,
                       int kind, bool mirrored);
    Collider* ResolveCollider(const btCollisionObject* o, int childIndex) const;
    // layers
    int FilterGroup(int layer) const { return int(1u << (layer & 31)); }
    int FilterMask(int layer) const { return int(masks[size_t(layer & 31)]); }
    bool PairAllowed(const Proxy* a, const Proxy* b) const;
    struct Filter;
    friend struct Filter;

    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btDbvtBroadphase> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    std::unique_ptr<btOverlapFilterCallback> filter_;

    std::vector<std::unique_ptr<ColliderState>> colliders_;
    // Beside colliders_, index for index: what the step reads of each collider when nothing
    // of it changed (SyncColliders).
    struct SyncEntry {
        Transform* transform;
        uint32_t localVersion;  // ~0u: take the full check
        bool root;
    };
    std::vector<SyncEntry> sync_;
    uint64_t hierarchySeen_ = ~uint64_t(0);
    std::vector<std::unique_ptr<BodyState>> bodies_;
    bool topologyDirty_ = true;
    Vector3 gravity_{0.0f, -9.81f, 0.0f};

    struct PendingEvent {
        Ref<Collider> a, b;
        bool trigger = false;
        int kind = 0;  // 0 exit, 1 enter, 2 stay
        std::vector<ContactPoint> contactsA;
        uint64_t idA = 0, idB = 0;
    };
    std::unordered_map<PairKey, PairState, PairHash> pairs_;
    std::vector<PendingEvent> events_;
    std::vector<PendingEvent> spareEvents_;               // events_'s buffer, between steps
    std::vector<std::vector<ContactPoint>> contactPool_;  // delivered events' point buffers
};

}  // namespace Engine
