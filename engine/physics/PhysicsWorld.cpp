/*
 * Mirrors colliders and rigidbodies into one Bullet world, steps it and turns its contacts into
 * callbacks. Most changes only set dirty flags; ResolveTopology later places the colliders
 * concerned, a solid one inside its body's compound shape, others as objects of their own. A fixed
 * step runs in strict order: transforms and pending forces go in, Bullet steps, poses are written
 * back, contacts are compared with the known pairs, and events are delivered last because handlers
 * may change anything. Ray queries sync the colliders first. sync_[i] describes colliders_[i], so
 * the two lists must change together.
 */
#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "engine/core/Console.h"
#include "engine/core/EngineLoop.h"
#include "engine/core/GameObject.h"
#include "engine/core/Lifecycle.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace Engine {
namespace {

// Solid contacts count from this far apart, so a body resting on the ground (which Bullet
// keeps hovering within its margin) stays in contact from step to step.
constexpr float kContactOffset = 0.01f;
// Slack for deciding that something moved. Poses lose a little precision on their way through
// Bullet's matrices, and that must not pass for a move by game code.
constexpr float kPoseEpsilon = 1e-5f;

btVector3 ToBt(Vector3 v) {
    return {v.x, v.y, v.z};
}
Vector3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
btQuaternion ToBt(Quaternion q) {
    return {q.x, q.y, q.z, q.w};
}
Quaternion FromBt(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}
btTransform Pose(Vector3 p, Quaternion q) {
    return btTransform(ToBt(q), ToBt(p));
}

bool Finite(const btTransform& t) {
    const btVector3& o = t.getOrigin();
    btQuaternion q = t.getRotation();
    return std::isfinite(o.x()) && std::isfinite(o.y()) && std::isfinite(o.z()) &&
           std::isfinite(q.x()) && std::isfinite(q.y()) && std::isfinite(q.z()) &&
           std::isfinite(q.w());
}
bool Finite(const btVector3& v) {
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

bool Near(Vector3 a, Vector3 b) {
    return (a - b).SqrMagnitude() <= kPoseEpsilon * kPoseEpsilon;
}
bool Near(Quaternion a, Quaternion b) {
    // q and -q are the same rotation, hence the absolute value. The dot product is the cosine of
    // half the angle between them, so this slack is roughly 0.0009 radians.
    return std::fabs(Quaternion::Dot(a, b)) >= 1.0f - 1e-7f;
}
bool Near(const btTransform& a, const btTransform& b) {
    return (a.getOrigin() - b.getOrigin()).length2() <= kPoseEpsilon * kPoseEpsilon &&
           std::fabs(a.getRotation().dot(b.getRotation())) >= 1.0f - 1e-7f;
}

std::string NameOf(const Component* c) {
    return c && c->gameObject() ? c->gameObject()->GetName() : std::string("?");
}

// Whether the object or one of its parents is on its way out.
bool Dying(const Component* c) {
    // A null component counts as dying, so a caller needs no check of its own.
    if (!c || c->IsDestroying()) return true;
    for (const GameObject* g = c->gameObject(); g; g = g->parentObject())
        if (g->IsDestroying()) return true;
    return false;
}

// A mirrored axis still has a positive size: scale (-2, 1, 1) builds the same shape as (2, 1, 1).
Vector3 AbsScale(Vector3 s) {
    return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

PhysicsWorld* gWorld = nullptr;

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] layers

struct PhysicsWorld::Filter : btOverlapFilterCallback {
    PhysicsWorld* world;
    explicit Filter(PhysicsWorld* w) : world(w) {}
    // Bullet asks this when two bounds begin to overlap and then keeps the pair, not once per
    // step. A change of layer or kinematic state therefore takes effect only when the object is
    // removed and added again.
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
        auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
        auto* a = o0 ? static_cast<const Proxy*>(o0->getUserPointer()) : nullptr;
        auto* b = o1 ? static_cast<const Proxy*>(o1->getUserPointer()) : nullptr;
        if (!a || !b) return false;
        return world->PairAllowed(a, b);
    }
};

bool PhysicsWorld::PairAllowed(const Proxy* a, const Proxy* b) const {
    // One row is enough because the masks are symmetric. The & 31 keeps both the index and the
    // shift in range; for layers 3 and 11 this reads bit 11 of masks[3].
    if (!((masks[size_t(a->layer & 31)] >> (b->layer & 31)) & 1u)) return false;
    const BodyState* ba = a->body;
    const BodyState* bb = b->body;
    if (ba && ba == bb) return false;  // a body never touches itself
    const bool trigger = a->kind == Proxy::Trigger || b->kind == Proxy::Trigger;
    // Two triggers that both lack a body do not report each other.
    if (trigger) return ba || bb;  // a trigger needs a body on one side
    // Solid contacts need a body that the solver can move.
    return (ba && !ba->kinematicSeen) || (bb && !bb->kinematicSeen);
}

void PhysicsWorld::ResetLayers() {
    masks.fill(0xFFFFFFFFu);
    for (auto& n : layerNames) n.clear();
    // Layers 3 and 6 to 31 stay unnamed, so a lookup by name cannot return them.
    layerNames[0] = "Default";
    layerNames[1] = "TransparentFX";
    layerNames[2] = "Ignore Raycast";
    layerNames[4] = "Water";
    layerNames[5] = "UI";
}

void PhysicsWorld::LayersChanged() {
    // Re-adding every object runs the filter again for every pair.
    for (auto& b : bodies_)
        if (b->inWorld) {
            RemoveBodyFromWorld(*b);
            AddBodyToWorld(*b);
        }
    // Solids on a body have no object of their own and were covered with their bodies above. This
    // loop handles static colliders and triggers.
    for (auto& c : colliders_)
        if (c->object && c->inWorld) {
            world_->removeCollisionObject(c->object.get());
            world_->addCollisionObject(c->object.get(), FilterGroup(c->proxy.layer),
                                       FilterMask(c->proxy.layer));
        }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] registration

PhysicsWorld::PhysicsWorld() {
    // Bullet sets aside room for 4096 contact manifolds and 4096 collision algorithms up front
    // (4.4 MB); a level here holds under ten manifolds at once, a death's ragdoll included,
    // and past the pools Bullet allocates as it goes.
    btDefaultCollisionConstructionInfo pools;
    pools.m_defaultMaxPersistentManifoldPoolSize = 256;
    pools.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    config_ = std::make_unique<btDefaultCollisionConfiguration>(pools);
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(),
                                                       solver_.get(), config_.get());
    world_->setGravity(ToBt(gravity_));
    // Static objects are asleep and moved by hand (updateSingleAabb), so only bodies need
    // their bounds refreshed every step.
    world_->setForceUpdateAllAabbs(false);
    // Installed before any object is added, so no pair can get into the cache unfiltered.
    filter_ = std::make_unique<Filter>(this);
    world_->getPairCache()->setOverlapFilterCallback(filter_.get());
    ResetLayers();
}

PhysicsWorld& PhysicsWorld::Get() {
    if (!gWorld) {
        // Never destroyed: components may still leave the world during static destruction.
        gWorld = new PhysicsWorld();
        EngineLoop::AddSystem(gWorld);
    }
    return *gWorld;
}

PhysicsWorld* PhysicsWorld::IfInstalled() {
    // Null until the first Get(). Teardown code asks here so that removing something does not
    // create a world.
    return gWorld;
}

void PhysicsWorld::AddCollider(Collider* c) {
    if (c->state_) return;
    auto s = std::make_unique<ColliderState>();
    s->collider = c;
    s->gameObject = c->gameObject();
    s->transform = c->transform();
    s->proxy.collider = s.get();
    c->state_ = s.get();
    // ~0u stands for a version not seen yet, and the false root flag sends the first SyncColliders
    // pass through the full check.
    sync_.push_back({s->transform, ~0u, false});
    colliders_.push_back(std::move(s));
    // No Bullet object is made here. Placement waits for ResolveTopology, so a scene that enables
    // many colliders at once pays for it once.
    topologyDirty_ = true;
}

void PhysicsWorld::RemoveCollider(Collider* c) {
    ColliderState* s = c->state_;
    if (!s) return;
    UnplaceCollider(*s);
    // Cleared before any callback runs, so that a handler which disables or removes this collider
    // again finds nothing to do.
    c->state_ = nullptr;
    auto it = std::find_if(colliders_.begin(), colliders_.end(),
                           [s](const auto& p) { return p.get() == s; });
    std::unique_ptr<ColliderState> doomed;
    if (it != colliders_.end()) {
        const size_t i = size_t(it - colliders_.begin());
        // Both lists fill the gap with their last entry, which keeps the indices matched without
        // shifting the rest. `doomed` holds the state until the function ends, so `s` and its
        // shape outlive the callbacks below.
        doomed = std::move(*it);
        *it = std::move(colliders_.back());
        colliders_.pop_back();
        sync_[i] = sync_.back();
        sync_.pop_back();
    }
    // Comes last because it runs game code, which may add or remove other colliders; the lists
    // must be consistent by then.
    DropPairsOf(c, true);
}

void PhysicsWorld::ColliderShapeChanged(Collider* c) {
    if (ColliderState* s = c->state_) {
        // Only marked, so setting radius, height and centre in a row costs one rebuild at the next
        // sync.
        s->shapeDirty = true;
        s->attachDirty = true;
        topologyDirty_ = true;
    }
}

void PhysicsWorld::ColliderTriggerChanged(Collider* c) {
    if (ColliderState* s = c->state_) {
        // Solid and trigger contacts are different pairs: end the old ones now.
        UnplaceCollider(*s);
        // A pair's trigger flag is set once, when the pair is first seen. A pair kept across this
        // change would go on reporting as its old kind.
        DropPairsOf(c, true);
        s->attachDirty = true;
        topologyDirty_ = true;
    }
}

void PhysicsWorld::AddBody(Rigidbody* rb) {
    if (rb->state_) return;
    auto b = std::make_unique<BodyState>();
    b->rb = rb;
    b->proxy.kind = Proxy::Body;
    b->proxy.body = b.get();
    // A Bullet body needs a shape from the start. This one stands in until the first compound is
    // built and whenever the body has no solids.
    b->empty = std::make_unique<btEmptyShape>();
    Transform* t = rb->transform();
    btRigidBody::btRigidBodyConstructionInfo info(rb->mass_, nullptr, b->empty.get());
    info.m_startWorldTransform = Pose(t->position(), t->rotation());
    b->body = std::make_unique<btRigidBody>(info);
    b->body->setUserPointer(&b->proxy);
    b->body->setLinearVelocity(ToBt(rb->velocity_));
    b->body->setAngularVelocity(ToBt(rb->angularVelocity_));
    // Interpolation and the recovery in PostStep both read these poses, so they must be valid
    // before the first step.
    b->previous = b->current = b->body->getWorldTransform();
    // The written values record the last pose exchanged with the transform. SyncBodyIn takes a
    // later difference from them as a move by game code.
    b->writtenVersion = t->version();
    b->writtenPosition = t->position();
    b->writtenRotation = t->rotation();
    rb->state_ = b.get();
    bodies_.push_back(std::move(b));
    // The new body may now be the nearest one for colliders on its object or below it. All are
    // marked rather than searching for those, and ResolveTopology finds their body again.
    for (auto& c : colliders_) c->attachDirty = true;
    topologyDirty_ = true;
}

void PhysicsWorld::RemoveBody(Rigidbody* rb) {
    BodyState* b = rb->state_;
    if (!b) return;
    // Handed back to the component so that a later AddBody, which starts from these fields,
    // resumes the motion.
    rb->velocity_ = FromBt(b->body->getLinearVelocity());
    rb->angularVelocity_ = FromBt(b->body->getAngularVelocity());
    // Its colliders become static (or leave with it, when their object goes too).
    auto attached = b->solids;
    // Works on a copy, since UnplaceCollider erases entries from the body's own lists. It also
    // clears the colliders' pointers to this body, which would dangle once the state is freed.
    attached.insert(attached.end(), b->triggers.begin(), b->triggers.end());
    for (ColliderState* s : attached) {
        UnplaceCollider(*s);
        s->attachDirty = true;
    }
    if (b->inWorld) RemoveBodyFromWorld(*b);
    rb->state_ = nullptr;
    auto it =
        std::find_if(bodies_.begin(), bodies_.end(), [b](const auto& p) { return p.get() == b; });
    if (it != bodies_.end()) {
        std::unique_ptr<BodyState> doomed = std::move(*it);
        *it = std::move(bodies_.back());
        bodies_.pop_back();
    }
    for (auto& c : colliders_) c->attachDirty = true;
    topologyDirty_ = true;
}

void PhysicsWorld::BodySettingsChanged(Rigidbody* rb) {
    BodyState* b = rb->state_;
    if (!b) return;
    const bool wasIn = b->inWorld;
    // Bullet sorts an object as moving or not when it is added, and the pair filter reads
    // kinematicSeen at that time. Taking the body out, applying the settings and adding it back in
    // this order brings both up to date.
    if (wasIn) RemoveBodyFromWorld(*b);
    ApplyBodySettings(*b);
    if (wasIn) AddBodyToWorld(*b);
}

btRigidBody* PhysicsWorld::BulletBody(const Rigidbody* rb) const {
    return rb->state_ ? rb->state_->body.get() : nullptr;
}

Rigidbody* PhysicsWorld::AttachedBody(const Collider* c) const {
    return c->state_ && c->state_->body ? c->state_->body->rb : nullptr;
}

bool PhysicsWorld::HasShape(const Collider* c) const {
    return c->state_ && c->state_->shape != nullptr;
}

void PhysicsWorld::ResolveTopology() {
    if (!topologyDirty_) return;
    topologyDirty_ = false;
    // Colliders come first and bodies second, so a body that gains five solids here has its
    // compound rebuilt once in the second loop, after all five are listed.
    for (size_t i = 0; i < colliders_.size(); ++i) {
        ColliderState& s = *colliders_[i];
        if (!s.attachDirty) continue;
        s.attachDirty = false;
        UnplaceCollider(s);
        PlaceCollider(s);
    }
    for (auto& b : bodies_) {
        if (b->compoundDirty) RebuildCompound(*b);
        // New bodies enter only now, with mass, flags and kinematicSeen in place for the filter.
        if (!b->inWorld) {
            ApplyBodySettings(*b);
            AddBodyToWorld(*b);
        }
    }
}

void PhysicsWorld::PlaceCollider(ColliderState& s) {
    Collider* c = s.collider;
    Transform* t = c->transform();
    // Remembered so that SyncCollider can notice a later change of parent.
    s.parentSeen = t->parent();
    s.triggerSeen = c->isTrigger_;
    s.proxy.layer = c->gameObject()->layer();
    // A change of owner alone reuses the shape that is already built; a new one is needed only
    // after a resize, a new scale or an earlier failure.
    if (s.shapeDirty || !s.shape) {
        s.scale = t->lossyScale();
        // With an unusable size the collider ends up with no body and no object. It is tried again
        // once a later change marks it dirty.
        if (!BuildShape(s)) return;
    }
    // The nearest body among the object and its parents.
    BodyState* body = nullptr;
    // A Rigidbody without state_ is not in the world; it is passed over and the search goes on
    // with the next parent.
    for (GameObject* g = c->gameObject(); g && !body; g = g->parentObject())
        if (auto* rb = g->GetComponent<Rigidbody>(); rb && rb->state_) body = rb->state_;
    s.body = body;
    s.version = t->version();
    const Vector3 centre = t->TransformPoint(c->center_);
    const btTransform world = Pose(centre, t->rotation());
    if (body) {
        const btTransform bodyPose =
            Pose(body->rb->transform()->position(), body->rb->transform()->rotation());
        // The collider's pose seen from the body, without scale. With no rotation, a body at x =
        // 10 and a centre at x = 12 give a local x of 2.
        s.local = bodyPose.inverse() * world;
    }
    // A solid becomes a child of the compound, so that all of a body's solids move as one object;
    // s.object stays null for it. A trigger cannot join them, because the contact-response flag
    // belongs to a whole object.
    if (body && !c->isTrigger_) {
        s.proxy.kind = Proxy::Body;
        body->solids.push_back(&s);
        body->compoundDirty = true;
        s.inWorld = true;
        return;
    }
    s.object = std::make_unique<btCollisionObject>();
    s.object->setCollisionShape(s.shape.get());
    s.object->setUserPointer(&s.proxy);
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (c->isTrigger_) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (body) {
        // Replaces the static flag: this trigger moves with its body, and Bullet has to treat it
        // as something that moves.
        flags = btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE;
        s.object->setWorldTransform(body->body->getWorldTransform() * s.local);
        // Bullet skips pairs in which neither side is active, so a riding trigger is kept awake.
        s.object->forceActivationState(DISABLE_DEACTIVATION);
        body->triggers.push_back(&s);
    } else {
        s.object->setWorldTransform(world);
        s.object->forceActivationState(ISLAND_SLEEPING);
    }
    s.object->setCollisionFlags(flags);
    s.proxy.kind = c->isTrigger_ ? Proxy::Trigger : Proxy::Static;
    s.proxy.body = body;
    // The filter may run during this call and reads the proxy, so its kind, body and layer have to
    // be set beforehand.
    world_->addCollisionObject(s.object.get(), FilterGroup(s.proxy.layer),
                               FilterMask(s.proxy.layer));
    s.inWorld = true;
}

// Undoes PlaceCollider whatever state that left behind, so it may also run on a collider that was
// never placed. The built shape is kept for the next placement.
void PhysicsWorld::UnplaceCollider(ColliderState& s) {
    if (s.body) {
        auto& solids = s.body->solids;
        if (auto it = std::find(solids.begin(), solids.end(), &s); it != solids.end()) {
            solids.erase(it);
            // The compound still points at this shape: rebuild it before the shape can go.
            RebuildCompound(*s.body);
        }
        auto& trig = s.body->triggers;
        trig.erase(std::remove(trig.begin(), trig.end(), &s), trig.end());
    }
    if (s.object) {
        // Bullet's world holds a plain pointer to the object, so it must be taken out before the
        // object is freed.
        if (s.inWorld) world_->removeCollisionObject(s.object.get());
        s.object.reset();
    }
    s.body = nullptr;
    s.proxy.body = nullptr;
    s.childIndex = -1;
    s.inWorld = false;
}

void PhysicsWorld::AddBodyToWorld(BodyState& b) {
    // The layer in use is recorded because Bullet gets the group and mask only here; SyncBodyIn
    // compares against it and adds the body again when it changes.
    b.layer = b.proxy.layer = b.rb->gameObject()->layer();
    world_->addRigidBody(b.body.get(), FilterGroup(b.layer), FilterMask(b.layer));
    b.inWorld = true;
}

void PhysicsWorld::RemoveBodyFromWorld(BodyState& b) {
    world_->removeRigidBody(b.body.get());
    b.inWorld = false;
}

void PhysicsWorld::DropPairsOf(Collider* c, bool notify) {
    std::vector<PairState> dropped;
    for (auto it = pairs_.begin(); it != pairs_.end();) {
        if (it->first.first == c || it->first.second == c) {
            // Matching pairs leave pairs_ before anything is sent, because a handler may remove
            // further colliders and so come back into this function.
            dropped.push_back(std::move(it->second));
            it = pairs_.erase(it);
        } else {
            ++it;
        }
    }
    if (!notify) return;
    // The map is ordered by address, so the ids are what give the callbacks the same order from
    // run to run.
    std::sort(dropped.begin(), dropped.end(), [](const PairState& x, const PairState& y) {
        return std::tie(x.idA, x.idB) < std::tie(y.idA, y.idB);
    });
    // The surviving side hears the contact end, so counts kept by game code stay right when
    // an object is switched off or destroyed mid-contact.
    for (auto& p : dropped) {
        Collider* a = p.a.Get();
        Collider* b = p.b.Get();
        Collider* other = a == c ? b : a;
        // Read afresh for each pair: an earlier handler in this loop may have destroyed or
        // disabled the other side. `c` itself gets no callback.
        if (!other || Dying(other) || !other->isActiveAndEnabled()) continue;
        if (p.trigger)
            SendTrigger(other, c, 0);
        else
            SendCollision(other, c, {}, 0, false);
    }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] shapes

bool PhysicsWorld::BuildShape(ColliderState& s) {
    std::string why;
    Vector3 scale = AbsScale(s.scale);
    std::unique_ptr<btCollisionShape> shape;
    if (scale.IsFinite())
        shape = s.collider->CreateShape(scale, why);
    else
        why = "a scale that is not finite";
    // Cleared on failure as well, so a bad size is not retried on each sync. reportedBadSize keeps
    // the log to one message until a usable shape has been built again.
    s.shapeDirty = false;
    if (!shape) {
        if (!s.reportedBadSize) {
            s.reportedBadSize = true;
            std::string type(s.collider->TypeName());
            Console::LogError((type.empty() ? std::string("Collider") : type) + " on '" +
                                  NameOf(s.collider) + "' has " + why +
                                  "; it takes no part in physics until it is resized",
                              s.collider);
        }
        s.shape.reset();
        return false;
    }
    s.reportedBadSize = false;
    s.shape = std::move(shape);
    return true;
}

void PhysicsWorld::RebuildCompound(BodyState& b) {
    b.compoundDirty = false;
    const bool wasIn = b.inWorld;
    // Removal also drops the pairs and contact points cached for the body, which refer to children
    // by their old indices.
    if (wasIn) RemoveBodyFromWorld(b);
    // `false` leaves out the compound's internal bounds tree, so Bullet tests the children one by
    // one.
    auto compound = std::make_unique<btCompoundShape>(false, int(b.solids.size()));
    for (size_t i = 0; i < b.solids.size(); ++i) {
        // A solid's place in `solids` must equal its child index in the compound, because
        // ResolveCollider turns Bullet's index back into a collider through that list.
        b.solids[i]->childIndex = int(i);
        compound->addChildShape(b.solids[i]->local, b.solids[i]->shape.get());
    }
    if (b.solids.empty())
        b.body->setCollisionShape(b.empty.get());
    else
        b.body->setCollisionShape(compound.get());
    b.compound = std::move(compound);  // the old one goes only after the body let go of it
    ApplyBodySettings(b);
    if (wasIn) AddBodyToWorld(b);
}

void PhysicsWorld::ApplyBodySettings(BodyState& b) {
    Rigidbody* rb = b.rb;
    btRigidBody& body = *b.body;
    b.kinematicSeen = rb->isKinematic_;
    float mass = rb->mass_;
    // Written as a negation so that NaN is caught too. The component keeps its value; only the
    // mass handed to Bullet becomes 1.
    if (!(mass > 0.0f) || !std::isfinite(mass)) {
        if (!rb->reportedNonFinite_)
            Console::LogError(
                "Rigidbody on '" + NameOf(rb) + "' has mass " + std::to_string(mass) + "; using 1",
                rb);
        rb->reportedNonFinite_ = true;
        mass = 1.0f;
    }
    int flags = body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    if (rb->isKinematic_) {
        body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        // Zero mass gives an inverse mass of 0, so contacts cannot push a kinematic body.
        body.setMassProps(0.0f, btVector3(0, 0, 0));
    } else {
        body.setCollisionFlags(flags);
        // Without solids there is no shape to derive inertia from, so the mass is used on each
        // axis, as for a radius of gyration of 1.
        btVector3 inertia(mass, mass, mass);
        if (!b.solids.empty() && b.compound) b.compound->calculateLocalInertia(mass, inertia);
        body.setMassProps(mass, inertia);
    }
    // Otherwise Bullet would overwrite the body's gravity with the world's when it is added, and
    // switching gravity off for one body would not last.
    body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body.setGravity(rb->useGravity_ && !rb->isKinematic_ ? ToBt(gravity_) : btVector3(0, 0, 0));
    body.setAngularFactor(rb->freezeRotation_ ? 0.0f : 1.0f);
    // Drag as v /= 1 + drag * dt per step, expressed as Bullet's (1 - d)^dt.
    const float dt = std::max(Time::fixedDeltaTime(), 1e-4f);
    auto damping = [dt](float drag) {
        if (!(drag > 0.0f)) return 0.0f;
        // With drag 1 and dt 0.02 this is 1 - 1.02^-50, about 0.628. Bullet then scales velocity
        // by (1 - 0.628)^0.02 per step, which is 1 / 1.02. The floor on dt above keeps the
        // exponent finite.
        return 1.0f - std::pow(1.0f + drag * dt, -1.0f / dt);
    };
    body.setDamping(damping(rb->drag_), damping(rb->angularDrag_));
    if (rb->collisionDetection_ != CollisionDetectionMode::Discrete && b.compound &&
        !b.solids.empty()) {
        btVector3 mn, mx;
        b.compound->getAabb(btTransform::getIdentity(), mn, mx);
        btVector3 ext = (mx - mn) * 0.5f;
        // `ext` holds half sizes, so r is half the thinnest side. With half sizes 0.5, 0.5 and
        // 0.1, a move of more than 0.1 in one step is swept, using a sphere of radius 0.05 that
        // fits inside the shape.
        float r = std::max(0.01f, std::min({ext.x(), ext.y(), ext.z()}));
        body.setCcdMotionThreshold(r);
        body.setCcdSweptSphereRadius(r * 0.5f);
    } else {
        // A threshold of 0 turns the sweep off in Bullet.
        body.setCcdMotionThreshold(0.0f);
    }
    // Bodies are not allowed to sleep: just the bounds of active objects are refreshed each step,
    // and resting contacts must keep reporting.
    body.forceActivationState(DISABLE_DEACTIVATION);
    // setMassProps changes the inertia in the body's own axes only. The world-space form has to
    // follow before SyncBodyIn applies torque impulses.
    body.updateInertiaTensor();
}

void PhysicsWorld::SetGravity(Vector3 g) {
    gravity_ = g;
    world_->setGravity(ToBt(g));
    // The bodies carry the flag that shuts out world gravity, so each needs its value set here.
    for (auto& b : bodies_)
        b->body->setGravity(b->rb->useGravity_ && !b->rb->isKinematic_ ? ToBt(g)
                                                                       : btVector3(0, 0, 0));
}

// ---------------------------------------------------------------------------------------------
// [SECTION] step

void PhysicsWorld::SyncCollider(ColliderState& s) {
    Collider* c = s.collider;
    Transform* t = s.transform;
    GameObject* parentObject = s.gameObject->parentObject();
    if ((parentObject ? parentObject->transform() : nullptr) != s.parentSeen) {
        // Reparented: it may belong to another body now.
        s.attachDirty = true;
        topologyDirty_ = true;
        return;
    }
    const int layer = s.gameObject->layer();
    // A solid has no object to add again. Its proxy layer is just a record, since the layer of its
    // body decides what the whole compound touches.
    if (layer != s.proxy.layer && s.object && s.inWorld) {
        s.proxy.layer = layer;
        world_->removeCollisionObject(s.object.get());
        world_->addCollisionObject(s.object.get(), FilterGroup(layer), FilterMask(layer));
    }
    s.proxy.layer = layer;
    const uint32_t v = t->version();
    if (v == s.version) return;
    s.version = v;
    // A shape on its body's own object moved only because the last step wrote the body's pose:
    // its place on the body is unchanged (a new scale or centre would show otherwise).
    if (s.body && s.gameObject == s.body->rb->gameObject() && v == s.body->writtenVersion) return;
    const Vector3 scale = t->lossyScale();
    if (!(scale == s.scale)) {
        s.scale = scale;
        // Both the shape and its offset depend on the scale, so the collider is placed anew
        // instead of being patched here.
        s.attachDirty = true;
        s.shapeDirty = true;
        topologyDirty_ = true;
        return;
    }
    // Without a usable shape there is nothing to move. The version is already noted, and a resize
    // marks the collider dirty by itself.
    if (!s.inWorld) return;
    const Vector3 p = t->position();
    const Quaternion q = t->rotation();
    if (!p.IsFinite() || !q.IsFinite()) {
        if (!s.reportedBadPose)
            Console::LogError("Collider on '" + NameOf(c) +
                                  "' has a position or rotation that is not finite; it stays "
                                  "where it was",
                              c);
        s.reportedBadPose = true;
        return;
    }
    s.reportedBadPose = false;
    if (s.body) {
        btTransform local;
        // On the body's own object the offset is just the scaled centre: centre (0, 1, 0) at scale
        // 2 gives (0, 2, 0). Skipping world space keeps rounding far from the origin out of it.
        if (c->gameObject() == s.body->rb->gameObject()) {
            local =
                btTransform(btQuaternion::getIdentity(), ToBt(Vector3::Scale(c->center_, scale)));
        } else {
            Transform* bt = s.body->rb->transform();
            local = Pose(bt->position(), bt->rotation()).inverse() *
                    Pose(t->TransformPoint(c->center_), q);
        }
        // Rounding noise is filtered out so that the compound is not touched for nothing. A
        // trigger has childIndex -1; for it s.local alone is updated, and PlaceRidingTriggers
        // applies it.
        if (!Near(local, s.local)) {
            s.local = local;
            if (s.childIndex >= 0 && s.body->compound)
                s.body->compound->updateChildTransform(s.childIndex, local);
        }
        return;
    }
    s.object->setWorldTransform(Pose(t->TransformPoint(c->center_), q));
    // A static object is asleep, so its bounds would stay at the old place and overlaps at the new
    // one would be missed.
    world_->updateSingleAabb(s.object.get());
}

void PhysicsWorld::SyncBodyIn(BodyState& b, float dt) {
    Rigidbody* rb = b.rb;
    btRigidBody& body = *b.body;
    Transform* t = rb->transform();
    const int layer = rb->gameObject()->layer();
    if (layer != b.layer && b.inWorld) {
        RemoveBodyFromWorld(b);
        AddBodyToWorld(b);
    }
    btTransform pose = body.getWorldTransform();
    bool teleported = false;
    const uint32_t v = t->version();
    if (v != b.writtenVersion) {
        // Game code moved the transform: take what it changed.
        const Vector3 p = t->position();
        const Quaternion q = t->rotation();
        // Position and rotation are judged apart, against what was last written, which may be an
        // interpolated pose. If Bullet has x = 5, the transform shows 4.9 and game code only turns
        // the object, x stays 5 instead of falling back.
        if (p.IsFinite() && !Near(p, b.writtenPosition)) {
            pose.setOrigin(ToBt(p));
            teleported = true;
        }
        if (q.IsFinite() && !Near(q, b.writtenRotation)) {
            pose.setRotation(ToBt(q));
            teleported = true;
        }
        // Recorded even if the pose was not finite, so a bad value is passed over once and the
        // next PostStep writes a good pose over it.
        b.writtenVersion = v;
        b.writtenPosition = p;
        b.writtenRotation = q;
    }
    if (teleported) {
        body.setWorldTransform(pose);
        // Setting both poses makes this a jump; Bullet would otherwise read the distance as
        // motion.
        body.setInterpolationWorldTransform(pose);
    }
    if (rb->hasMovePosition_ || rb->hasMoveRotation_) {
        // Applied after the teleport, so a requested move wins over a transform changed in the
        // same interval.
        if (rb->hasMovePosition_) pose.setOrigin(ToBt(rb->movePosition_));
        if (rb->hasMoveRotation_) pose.setRotation(ToBt(rb->moveRotation_.Normalized()));
        body.setWorldTransform(pose);
        // A kinematic body keeps its old interpolation pose, so Bullet derives the sweep's
        // velocity from the move; a dynamic one is placed and keeps its velocity.
        if (!rb->isKinematic_) body.setInterpolationWorldTransform(pose);
        rb->hasMovePosition_ = rb->hasMoveRotation_ = false;
    }
    if (!rb->isKinematic_) {
        const float invMass = body.getInvMass();
        // An impulse is divided by the mass and a velocity change is not: an impulse of 10 on mass
        // 2 adds 5.
        btVector3 lv = body.getLinearVelocity() + ToBt(rb->pendingDeltaV_) +
                       ToBt(rb->pendingImpulse_) * invMass;
        body.setLinearVelocity(lv);
        const float mass = invMass > 0.0f ? 1.0f / invMass : 0.0f;
        // Acceleration is multiplied by the mass because Bullet divides the force by it again.
        // Both parts act over the coming step, unlike the impulses above.
        body.applyCentralForce(ToBt(rb->pendingForce_) + ToBt(rb->pendingAcceleration_) * mass);
        btVector3 w = body.getAngularVelocity() + ToBt(rb->pendingDeltaW_) +
                      ToBt(rb->pendingAngularAcceleration_) * dt;
        // Setting a velocity directly bypasses the angular factor, so it is applied by hand; with
        // rotation frozen the result is zero.
        body.setAngularVelocity(w * body.getAngularFactor());
        body.applyTorque(ToBt(rb->pendingTorque_));
        body.applyTorqueImpulse(ToBt(rb->pendingTorqueImpulse_));
    }
    // Emptied for kinematic bodies as well, so forces gathered meanwhile do not burst out when the
    // body becomes dynamic.
    rb->pendingForce_ = rb->pendingAcceleration_ = rb->pendingImpulse_ = rb->pendingDeltaV_ = {};
    rb->pendingTorque_ = rb->pendingTorqueImpulse_ = rb->pendingAngularAcceleration_ =
        rb->pendingDeltaW_ = {};
    // Taken after teleports and moves, so interpolation starts from the new place and does not
    // slide the object across the gap.
    b.previous = body.getWorldTransform();
}

void PhysicsWorld::PlaceRidingTriggers(BodyState& b) {
    // Riding triggers are separate objects that Bullet does not carry along, so this has to run
    // after anything that changes the body's pose.
    for (ColliderState* s : b.triggers) {
        if (!s->object) continue;
        s->object->setWorldTransform(b.body->getWorldTransform() * s->local);
    }
}

void PhysicsWorld::WriteBodyPose(BodyState& b, const btTransform& pose) {
    Transform* t = b.rb->transform();
    t->SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()));
    // Read back after the write: the version has moved on, and the stored pose may differ slightly
    // from the one passed in. SyncBodyIn would take either for a move by game code.
    b.writtenVersion = t->version();
    b.writtenPosition = t->position();
    b.writtenRotation = t->rotation();
}

void PhysicsWorld::SyncColliders() {
    // A level holds hundreds of colliders that mostly stand still, so this loop is bound by
    // fetching memory. While no object anywhere changed its layer or parent, a collider on a
    // root object whose transform kept its version needs nothing: only the transform is read,
    // from a compact list, a few entries ahead. The rest take the full check below.
    const uint64_t edits = GameObject::hierarchyEdits();
    const bool sameHierarchy = edits == hierarchySeen_;
    hierarchySeen_ = edits;
    const size_t n = colliders_.size();
    for (size_t i = 0; i < n; ++i) {
        if (i + 8 < n) __builtin_prefetch(sync_[i + 8].transform);
        SyncEntry& e = sync_[i];
        // For a root object the local version is enough, because no parent can move it. One layer
        // or parent edit anywhere sends the whole list through the full check for that pass.
        if (sameHierarchy && e.root && e.transform->localVersion() == e.localVersion) continue;
        ColliderState& s = *colliders_[i];
        SyncCollider(s);
        // Remembered only when the full check found everything up to date, so that skipping
        // it next time changes nothing.
        e.root = s.gameObject->parentObject() == nullptr;
        const uint32_t v = s.transform->localVersion();
        // ~0u makes the entry fail the quick test next time. Children, and colliders still waiting
        // to be placed, get it.
        e.localVersion = e.root && v == s.version && !s.attachDirty && !s.shapeDirty ? v : ~0u;
    }
}

// Unlike PreStep, this takes in neither pending forces nor a body's own moved transform, so a
// query between steps does not use up what the next step needs.
void PhysicsWorld::SyncTransforms() {
    ResolveTopology();
    SyncColliders();
    ResolveTopology();  // shapes rebuilt or bodies changed by the pass above
    for (auto& b : bodies_) PlaceRidingTriggers(*b);
}

void PhysicsWorld::PreStep(float dt) {
    ResolveTopology();
    SyncColliders();
    // The pass above may have marked reparented or rescaled colliders; they have to be placed
    // before Bullet steps.
    ResolveTopology();
    for (auto& b : bodies_) {
        SyncBodyIn(*b, dt);
        // Follows SyncBodyIn, which may just have moved the body.
        PlaceRidingTriggers(*b);
    }
}

void PhysicsWorld::PostStep(float dt) {
    for (auto& bp : bodies_) {
        BodyState& b = *bp;
        btRigidBody& body = *b.body;
        btTransform pose = body.getWorldTransform();
        if (!Finite(pose) || !Finite(body.getLinearVelocity()) ||
            !Finite(body.getAngularVelocity())) {
            // Keep the world clean: back to the last good pose, at rest.
            if (!b.reportedBadState)
                Console::LogError("Rigidbody on '" + NameOf(b.rb) +
                                      "' reached a state that is not finite; it was stopped",
                                  b.rb);
            b.reportedBadState = true;
            // b.current still holds the pose from the step before, since it is assigned only
            // below. Identity is the last resort.
            pose = Finite(b.current) ? b.current : btTransform::getIdentity();
            body.setWorldTransform(pose);
            body.setInterpolationWorldTransform(pose);
            body.setLinearVelocity(btVector3(0, 0, 0));
            body.setAngularVelocity(btVector3(0, 0, 0));
        }
        b.current = pose;
        // Replaces any interpolated pose on show, so code that runs after the step reads the
        // simulated one.
        WriteBodyPose(b, pose);
        PlaceRidingTriggers(b);
    }
}

void PhysicsWorld::OnFixedStep() {
    const float dt = Time::deltaTime();  // the fixed step's length
    if (dt <= 0.0f) return;
    PreStep(dt);
    // Zero substeps tells Bullet to advance by exactly dt in one go. The engine loop already
    // divides time into fixed steps, and Bullet's own accumulator would do so a second time.
    world_->stepSimulation(dt, 0, dt);
    PostStep(dt);
    GatherContacts();
    Deliver();
}

void PhysicsWorld::OnUpdate() {
    const float step = Time::fixedDeltaTime();
    if (step <= 0.0f) return;
    // The share of a step that has passed since the last fixed one: 0.005 s into a step of 0.02 s
    // gives 0.25. It is clamped so that a late frame does not run past the current pose.
    const float alpha = Mathf::Clamp01(float((Time::time() - Time::fixedTime()) / double(step)));
    for (auto& bp : bodies_) {
        BodyState& b = *bp;
        Rigidbody* rb = b.rb;
        if (rb->interpolation_ == RigidbodyInterpolation::None || rb->isKinematic_) continue;
        Transform* t = rb->transform();
        if (t->version() != b.writtenVersion) continue;  // game code placed it this frame
        Vector3 p;
        Quaternion q = FromBt(b.current.getRotation());
        if (rb->interpolation_ == RigidbodyInterpolation::Interpolate) {
            // Drawn between the last two simulated poses, so the picture trails the simulation by
            // up to one step but does not overshoot.
            p = Vector3::LerpUnclamped(FromBt(b.previous.getOrigin()),
                                       FromBt(b.current.getOrigin()), alpha);
            q = Quaternion::Slerp(FromBt(b.previous.getRotation()), q, alpha);
        } else {
            // Carries the position on by the time passed: at velocity 4, alpha 0.25 and step 0.02
            // it adds 0.02. The rotation stays at the current pose.
            p = FromBt(b.current.getOrigin() + b.body->getLinearVelocity() * (alpha * step));
        }
        t->SetPositionAndRotation(p, q);
        // Marks the displayed pose as written here, so the next step does not take it for a move
        // and feed it back into Bullet.
        b.writtenVersion = t->version();
        b.writtenPosition = t->position();
        b.writtenRotation = t->rotation();
    }
}

void PhysicsWorld::OnReset() {
    // The pairs are dropped without exit callbacks.
    pairs_.clear();
    events_.clear();
    sync_.clear();
    // Colliders go before bodies, because UnplaceCollider reaches into the body a collider is
    // attached to. With state_ cleared, a later RemoveCollider or RemoveBody does nothing. Layer
    // names and masks are kept.
    while (!colliders_.empty()) {
        ColliderState& s = *colliders_.back();
        UnplaceCollider(s);
        s.collider->state_ = nullptr;
        colliders_.pop_back();
    }
    while (!bodies_.empty()) {
        BodyState& b = *bodies_.back();
        if (b.inWorld) RemoveBodyFromWorld(b);
        b.rb->state_ = nullptr;
        bodies_.pop_back();
    }
    SetGravity({0.0f, -9.81f, 0.0f});
    queriesHitTriggers = true;
    topologyDirty_ = false;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] contacts

Collider* PhysicsWorld::ResolveCollider(const btCollisionObject* o, int childIndex) const {
    auto* p = static_cast<const Proxy*>(o->getUserPointer());
    if (!p) return nullptr;
    if (p->kind != Proxy::Body) return p->collider ? p->collider->collider : nullptr;
    const auto& solids = p->body->solids;
    // With a single solid the answer is certain, so the child index is not consulted.
    if (solids.size() == 1) return solids[0]->collider;
    // The index has to name an existing solid; otherwise the result is null, which callers skip.
    if (childIndex < 0 || size_t(childIndex) >= solids.size()) return nullptr;
    return solids[size_t(childIndex)]->collider;
}

void PhysicsWorld::GatherContacts() {
    for (auto& [key, p] : pairs_) {
        // Pairs not marked again by the contacts below count as ended.
        p.seen = false;
        p.contactsA.clear();
        // Last step's stay event took this pair's points; a delivered event's buffer takes
        // their place, so a steady contact allocates nothing.
        if (p.contactsA.capacity() == 0 && !contactPool_.empty()) {
            p.contactsA = std::move(contactPool_.back());
            contactPool_.pop_back();
        }
    }
    const int n = dispatcher_->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        const int count = m->getNumContacts();
        if (count == 0) continue;
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        // The points of a manifold nearly always belong to one pair of colliders (only a body
        // of several shapes mixes them): the pair is looked up again only when they change.
        Collider* last0 = nullptr;
        Collider* last1 = nullptr;
        PairState* pair = nullptr;
        bool swap = false;
        for (int k = 0; k < count; ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            Collider* c0 = ResolveCollider(o0, pt.m_index0);
            Collider* c1 = ResolveCollider(o1, pt.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            const bool trigger = c0->isTrigger_ || c1->isTrigger_;
            const float d = pt.getDistance();
            // Triggers need real overlap, while solids count up to 0.01 apart: a gap of 0.005
            // keeps a solid contact but not a trigger one.
            if (d > (trigger ? 0.0f : kContactOffset)) continue;
            if (!pair || c0 != last0 || c1 != last1) {
                last0 = c0, last1 = c1;
                // Bullet may name the two sides in either order. Sorting by id gives a pair one
                // key and a fixed `a`: ids 7 and 3 are stored as a = 3, b = 7 both ways.
                swap = c1->GetInstanceID() < c0->GetInstanceID();
                PairKey key = swap ? PairKey(c1, c0) : PairKey(c0, c1);
                auto [it, inserted] = pairs_.try_emplace(key);
                pair = &it->second;
                if (inserted) {
                    pair->a = swap ? c1 : c0;
                    pair->b = swap ? c0 : c1;
                    pair->idA = pair->a.Get()->GetInstanceID();
                    pair->idB = pair->b.Get()->GetInstanceID();
                    pair->trigger = trigger;
                    pair->fresh = true;
                }
            }
            PairState& p = *pair;
            p.seen = true;
            // Trigger callbacks receive just the other collider, so no points are kept.
            if (trigger) continue;
            ContactPoint cp;
            if (!swap) {  // a is body0: Bullet's normal points from body1 toward body0
                cp.point = FromBt(pt.getPositionWorldOnB());
                cp.normal = FromBt(pt.m_normalWorldOnB);
            } else {
                // With the sides swapped, `b` is body0: the point is taken from its surface and
                // the normal is turned to face `a`, as ContactPoint promises.
                cp.point = FromBt(pt.getPositionWorldOnA());
                cp.normal = -FromBt(pt.m_normalWorldOnB);
            }
            cp.separation = d;
            cp.thisCollider = p.a.Get();
            cp.otherCollider = p.b.Get();
            p.contactsA.push_back(cp);
        }
    }
    events_.clear();
    for (auto it = pairs_.begin(); it != pairs_.end();) {
        PairState& p = it->second;
        if (!p.seen) {
            // Kinds are 0 for exit, 1 for enter and 2 for stay. The ids are copied because the
            // sort needs them even when a collider is gone.
            events_.push_back({p.a, p.b, p.trigger, 0, {}, p.idA, p.idB});
            it = pairs_.erase(it);
            continue;
        }
        if (p.fresh) {
            // The points are copied here, since the stay event of this same step takes the
            // originals below.
            events_.push_back({p.a, p.b, p.trigger, 1, p.contactsA, p.idA, p.idB});
            p.fresh = false;
        }
        ++it;
    }
    // The pair's points are gathered afresh next step: the stay event can take them. Most
    // steady contacts (limbs on the ground, bodies on scenery) have nobody listening on either
    // side: they get no stay event at all, and their points keep their buffer.
    for (auto& [key, p] : pairs_) {
        Collider* a = p.a.Get();
        Collider* b = p.b.Get();
        if (a && b && !HasReceivers(a) && !HasReceivers(b)) continue;
        events_.push_back({p.a, p.b, p.trigger, 2, std::move(p.contactsA), p.idA, p.idB});
    }
    // Exits first, then enters, then stays; within each, by the pair's ids (the map's order
    // follows addresses, which differ from run to run).
    std::sort(events_.begin(), events_.end(), [](const PendingEvent& x, const PendingEvent& y) {
        const int rx = x.kind == 0 ? 0 : x.kind == 1 ? 1 : 2;
        const int ry = y.kind == 0 ? 0 : y.kind == 1 ? 1 : 2;
        return std::tie(rx, x.idA, x.idB) < std::tie(ry, y.idA, y.idB);
    });
}

void PhysicsWorld::Deliver() {
    // Taken out first: a handler may step the world again, which fills events_ anew. The
    // buffers come back afterwards so that steady contacts allocate nothing per step.
    std::vector<PendingEvent> events = std::move(events_);
    events_ = std::move(spareEvents_);
    events_.clear();
    for (auto& e : events) {
        Collider* a = e.a.Get();
        Collider* b = e.b.Get();
        if (!a || !b) continue;
        // A collider that left the world mid-delivery has had its exit sent already.
        if (e.kind != 0 && (!a->state_ || !b->state_)) continue;
        if (e.trigger) {
            SendTrigger(a, b, e.kind);
            // Fetched again because the first side's handler may have destroyed or disabled either
            // collider. An exit goes out even if one has left the world.
            if ((a = e.a.Get()) && (b = e.b.Get()) && (e.kind == 0 || (a->state_ && b->state_)))
                SendTrigger(b, a, e.kind);
        } else {
            SendCollision(a, b, e.contactsA, e.kind, false);
            if ((a = e.a.Get()) && (b = e.b.Get()) && (e.kind == 0 || (a->state_ && b->state_)))
                SendCollision(b, a, e.contactsA, e.kind, true);
        }
    }
    // GatherContacts takes at most one buffer per pair, so the pool is capped at the number of
    // pairs and does not keep growing after a crowded moment.
    for (auto& e : events)
        if (e.contactsA.capacity() != 0 && contactPool_.size() < pairs_.size()) {
            e.contactsA.clear();
            contactPool_.push_back(std::move(e.contactsA));
        }
    events.clear();
    spareEvents_ = std::move(events);
}

namespace {
// The behaviours that hear about a collider's contacts: those on its object and, when the
// collider sits below its body, those on the body's object.
std::vector<Ref<Behaviour>> Receivers(Collider* self) {
    // A snapshot taken before any handler runs: components added by a handler do not hear the
    // current event, and the Refs let ForReceivers skip those destroyed meanwhile.
    std::vector<Ref<Behaviour>> receivers;
    auto collect = [&](GameObject* go) {
        for (auto& c : go->components())
            if (auto* b = dynamic_cast<Behaviour*>(c.get())) receivers.emplace_back(b);
    };
    GameObject* own = self->gameObject();
    collect(own);
    if (Rigidbody* rb = self->attachedRigidbody(); rb && rb->gameObject() != own)
        collect(rb->gameObject());
    return receivers;
}

template <class Fn>
void ForReceivers(const std::vector<Ref<Behaviour>>& receivers, Fn&& fn) {
    for (auto& r : receivers) {
        Behaviour* b = r.Get();
        if (!b || !b->isActiveAndEnabled() || b->IsDestroying()) continue;
        Lifecycle::Guard(b, "contact callback", [&] { fn(b); });
    }
}
}  // namespace

bool PhysicsWorld::HasReceivers(Collider* self) {
    ColliderState* s = self->state_;
    if (!s) return true;  // leaving the world: ask the objects themselves
    GameObject* own = s->gameObject;
    Rigidbody* rb = self->attachedRigidbody();
    GameObject* bodyObject = rb && rb->gameObject() != own ? rb->gameObject() : nullptr;
    // The key holds the body's object plus, for both objects, the component count and the last
    // component's id. Adding a component changes it, and only then is the costlier scan with
    // dynamic_cast repeated.
    ColliderState::ReceiverKey key;
    key.bodyObject = bodyObject;
    const GameObject* objects[2] = {own, bodyObject};
    for (int i = 0; i < 2; ++i) {
        if (!objects[i]) continue;
        const auto& comps = objects[i]->components();
        key.count[i] = comps.size();
        key.last[i] = comps.empty() ? 0 : comps.back()->GetInstanceID();
    }
    if (!(key == s->receiverKey)) {
        s->receiverKey = key;
        s->hasReceivers = !Receivers(self).empty();
    }
    return s->hasReceivers;
}

void PhysicsWorld::SendTrigger(Collider* self, Collider* other, int kind) {
    if (!HasReceivers(self)) return;
    const auto receivers = Receivers(self);
    if (receivers.empty()) return;
    Ref<Collider> otherRef(other);
    ForReceivers(receivers, [&](Behaviour* b) {
        // Checked before each receiver, since the previous one may have destroyed the other
        // collider.
        Collider* o = otherRef.Get();
        if (!o) return;
        if (kind == 0)
            b->OnTriggerExit(o);
        else if (kind == 1)
            b->OnTriggerEnter(o);
        else
            b->OnTriggerStay(o);
    });
}

void PhysicsWorld::SendCollision(Collider* self, Collider* other,
                                 const std::vector<ContactPoint>& contactsA, int kind,
                                 bool mirrored) {
    // Most contacts (limbs on the ground, bodies on static scenery) have nobody listening on
    // this side; building the collision for them is most of the delivery's cost.
    if (!HasReceivers(self)) return;
    const auto receivers = Receivers(self);
    if (receivers.empty()) return;
    Collision col;
    col.collider = other;
    col.rigidbody = other->attachedRigidbody();
    col.gameObject = other->gameObject();
    col.transform = other->transform();
    Rigidbody* mine = self->attachedRigidbody();
    // A side without a body counts as standing still.
    Vector3 vSelf = mine ? mine->velocity() : Vector3{};
    Vector3 vOther = col.rigidbody ? col.rigidbody->velocity() : Vector3{};
    col.relativeVelocity = vSelf - vOther;
    col.contacts.reserve(contactsA.size());
    for (const ContactPoint& c : contactsA) {
        ContactPoint p = c;
        // The points were stored from the view of `a`. For `b` the normal flips and the point
        // moves across the gap: point y = 0, normal (0, 1, 0) and separation -0.01 become y =
        // -0.01 and normal (0, -1, 0).
        if (mirrored) {
            p.normal = -c.normal;
            p.point = c.point + c.normal * c.separation;  // the point on this side's surface
        }
        p.thisCollider = self;
        p.otherCollider = other;
        col.contacts.push_back(p);
    }
    Ref<Collider> otherRef(other);
    ForReceivers(receivers, [&](Behaviour* b) {
        // `col` holds plain pointers to the other side, so delivery stops once that collider is
        // gone.
        if (!otherRef.Get()) return;
        if (kind == 0)
            b->OnCollisionExit(col);
        else if (kind == 1)
            b->OnCollisionEnter(col);
        else
            b->OnCollisionStay(col);
    });
}

// ---------------------------------------------------------------------------------------------
// [SECTION] queries

namespace {
struct RayCollector : btCollisionWorld::RayResultCallback {
    int32_t mask;
    bool hitTriggers;
    bool all;
    btVector3 from, to;
    struct Hit {
        float fraction;
        btVector3 normal;
        const btCollisionObject* object;
        int child;
    };
    std::vector<Hit> hits;

    // Runs before the exact test, so objects on unwanted layers cost little. Solids of a body are
    // judged by the layer of the body's object, as in collisions.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        auto* p = o ? static_cast<const Proxy*>(o->getUserPointer()) : nullptr;
        if (!p) return false;
        if (!((uint32_t(mask) >> (p->layer & 31)) & 1u)) return false;
        if (p->kind == Proxy::Trigger && !hitTriggers) return false;
        return true;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        // Stays -1 for an object without child information. For a child of a compound, Bullet
        // leaves the shape part at -1 and puts the child's index in the triangle index.
        int child = -1;
        if (r.m_localShapeInfo)
            child = r.m_localShapeInfo->m_shapePart >= 0 ? r.m_localShapeInfo->m_shapePart
                                                         : r.m_localShapeInfo->m_triangleIndex;
        btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                    : r.m_collisionObject->getWorldTransform().getBasis() *
                                          r.m_hitNormalLocal;
        hits.push_back({float(r.m_hitFraction), n, r.m_collisionObject, child});
        // Shortening the ray to this hit lets Bullet skip whatever lies farther away. In `all`
        // mode the fraction is left alone, so nothing is cut off. Nearer hits found later are
        // still appended, which is why the caller sorts.
        if (!all) m_closestHitFraction = r.m_hitFraction;
        return all ? m_closestHitFraction : r.m_hitFraction;
    }
};
}  // namespace

std::vector<RaycastHit> PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, float maxDistance,
                                              int32_t mask, bool hitTriggers, bool all) {
    std::vector<RaycastHit> out;
    // NaN is refused, but an infinite distance is fine because it is cut to 1e6 below.
    if (!origin.IsFinite() || !direction.IsFinite() || std::isnan(maxDistance)) return out;
    const Vector3 dir = direction.Normalized();
    if (dir.SqrMagnitude() == 0.0f || maxDistance <= 0.0f) return out;
    // Bullet needs an actual end point, and the default of 1e30 would leave no precision for the
    // hit fraction.
    maxDistance = std::min(maxDistance, 1e6f);
    SyncTransforms();
    RayCollector cb;
    cb.mask = mask;
    cb.hitTriggers = hitTriggers;
    cb.all = all;
    cb.from = ToBt(origin);
    cb.to = ToBt(origin + dir * maxDistance);
    // Selects Bullet's GJK convex cast for rays in place of its default method.
    cb.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    world_->rayTest(cb.from, cb.to, cb);
    std::sort(cb.hits.begin(), cb.hits.end(),
              [](const auto& a, const auto& b) { return a.fraction < b.fraction; });
    for (const auto& h : cb.hits) {
        RaycastHit hit;
        // The fraction refers to the shortened ray, so it is multiplied by the clamped distance:
        // 0.25 of 40 is 10.
        hit.distance = h.fraction * maxDistance;
        hit.point = origin + dir * hit.distance;
        hit.normal = FromBt(h.normal.length2() > 0 ? h.normal.normalized() : h.normal);
        hit.collider = ResolveCollider(h.object, h.child);
        // A hit that cannot be traced to a collider is passed over, and a closest-hit query goes
        // on to the next nearest.
        if (!hit.collider) continue;
        hit.rigidbody = hit.collider->attachedRigidbody();
        hit.transform = hit.collider->transform();
        out.push_back(hit);
        if (!all) break;
    }
    return out;
}

}  // namespace Engine
