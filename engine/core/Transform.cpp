/*
 * Stores position, rotation and scale relative to the parent and works out world values by walking
 * up the ancestors on each call. World setters convert into the parent's space and then use the
 * local setters, which call Touch. The tree itself lives elsewhere: a GameObject owns its children
 * and a Scene its roots, so SetParent and SetSiblingIndex move a unique_ptr between or within
 * those lists.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Lifecycle.h"
#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"

namespace Engine {
namespace {
Vector3 SafeDivide(Vector3 a, Vector3 b) {
    // An axis with a divisor near zero gives 0 instead of infinity: (6, 1, 3) by (2, 0, 1) is (3,
    // 0, 3).
    auto d = [](float x, float y) { return std::fabs(y) > 1e-12f ? x / y : 0.0f; };
    return {d(a.x, b.x), d(a.y, b.y), d(a.z, b.z)};
}
}  // namespace

void Transform::SetLocalPosition(Vector3 p) {
    localPosition_ = p;
    Touch();
}
void Transform::SetLocalRotation(Quaternion q) {
    // Normalized because the rotation products up the chain and the inverses expect unit
    // quaternions.
    localRotation_ = q.Normalized();
    Touch();
}
void Transform::SetLocalScale(Vector3 s) {
    localScale_ = s;
    Touch();
}

Transform* Transform::parent() const {
    GameObject* p = gameObject_ ? gameObject_->parentObject() : nullptr;
    return p ? p->transform() : nullptr;
}

Transform* Transform::root() const {
    const Transform* t = this;
    while (Transform* p = t->parent()) t = p;
    return const_cast<Transform*>(t);
}

Vector3 Transform::position() const {
    Vector3 p = localPosition_;
    // Each ancestor scales, then rotates, then offsets the point, from the nearest outwards. A
    // local x of 1 under an unrotated parent with scale 2 at x 10 gives 12.
    for (const Transform* t = parent(); t; t = t->parent())
        p = t->localRotation_ * Vector3::Scale(t->localScale_, p) + t->localPosition_;
    return p;
}

Quaternion Transform::rotation() const {
    Quaternion q = localRotation_;
    for (const Transform* t = parent(); t; t = t->parent()) q = t->localRotation_ * q;
    return q;
}

Vector3 Transform::lossyScale() const {
    Vector3 s = localScale_;
    // A product per axis that leaves rotation out, so it is only approximate when a rotated object
    // sits under a non-uniformly scaled ancestor.
    for (const Transform* t = parent(); t; t = t->parent()) s = Vector3::Scale(t->localScale_, s);
    return s;
}

Vector3 Transform::InverseTransformPoint(Vector3 p) const {
    Transform* par = parent();
    // The ancestors are undone first, from the root down, then this transform's offset, rotation
    // and scale, the reverse of TransformPoint. Without a parent or rotation, at x 1 with scale 2,
    // world x 5 becomes (5 - 1) / 2 = 2.
    Vector3 local = par ? par->InverseTransformPoint(p) : p;
    return SafeDivide(Quaternion::Inverse(localRotation_) * (local - localPosition_), localScale_);
}

Vector3 Transform::TransformPoint(Vector3 p) const {
    Vector3 r = localRotation_ * Vector3::Scale(localScale_, p) + localPosition_;
    Transform* par = parent();
    return par ? par->TransformPoint(r) : r;
}

void Transform::SetPosition(Vector3 p) {
    Transform* par = parent();
    // The position is stored in the parent's space, so the parent does the conversion and this
    // transform's own rotation and scale play no part.
    SetLocalPosition(par ? par->InverseTransformPoint(p) : p);
}

void Transform::SetRotation(Quaternion q) {
    Transform* par = parent();
    SetLocalRotation(par ? Quaternion::Inverse(par->rotation()) * q : q);
}

void Transform::SetPositionAndRotation(Vector3 p, Quaternion q) {
    SetPosition(p);
    SetRotation(q);
}

Matrix4x4 Transform::localToWorldMatrix() const {
    Matrix4x4 m = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
    for (const Transform* t = parent(); t; t = t->parent())
        m = Matrix4x4::TRS(t->localPosition_, t->localRotation_, t->localScale_) * m;
    return m;
}

void Transform::Translate(Vector3 delta, bool worldSpace) {
    if (worldSpace)
        SetPosition(position() + delta);
    else
        SetPosition(position() + TransformDirection(delta));
}

void Transform::Rotate(Vector3 euler, bool worldSpace) {
    // Multiplying on the left turns about the world axes, on the right about the object's own
    // axes.
    Quaternion r = Quaternion::Euler(euler);
    if (worldSpace)
        SetRotation(r * rotation());
    else
        SetLocalRotation(localRotation_ * r);
}

void Transform::LookAt(Vector3 worldPoint, Vector3 up) {
    Vector3 d = worldPoint - position();
    // A point closer than about 1e-6 gives no usable direction, so the rotation is kept.
    if (d.SqrMagnitude() > 1e-12f) SetRotation(Quaternion::LookRotation(d, up));
}

uint32_t Transform::version() const {
    uint32_t v = 0;
    // Summing over the chain lets a change to an ancestor's counter show here without visiting its
    // descendants.
    for (const Transform* t = this; t; t = t->parent()) v += t->localVersion_;
    return v;
}

int Transform::childCount() const {
    return static_cast<int>(gameObject_->children().size());
}

Transform* Transform::GetChild(int index) const {
    auto& kids = gameObject_->children();
    if (index < 0 || size_t(index) >= kids.size()) return nullptr;
    return kids[index]->transform();
}

int Transform::GetSiblingIndex() const {
    GameObject* p = gameObject_->parentObject();
    if (p) {
        auto& kids = p->children();
        for (size_t i = 0; i < kids.size(); ++i)
            if (kids[i].get() == gameObject_) return int(i);
        return 0;
    }
    if (Scene* s = gameObject_->scene()) {
        auto& roots = s->rootObjects();
        for (size_t i = 0; i < roots.size(); ++i)
            if (roots[i].get() == gameObject_) return int(i);
    }
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    GameObject* p = gameObject_->parentObject();
    if (p) {
        auto& kids = p->children_;
        auto it = std::find_if(kids.begin(), kids.end(),
                               [this](const auto& k) { return k.get() == gameObject_; });
        if (it == kids.end()) return;
        auto owned = std::move(*it);
        kids.erase(it);
        // The index counts positions after removal: moving A in A, B, C to index 1 leaves B, C and
        // then gives B, A, C.
        index = std::clamp(index, 0, int(kids.size()));
        kids.insert(kids.begin() + index, std::move(owned));
    } else if (Scene* s = gameObject_->scene()) {
        auto owned = s->ReleaseRoot(gameObject_);
        s->AdoptRoot(std::move(owned), index);
    }
    Touch();
}

void Transform::SetAsLastSibling() {
    // The largest int is clamped to the end among children, and AdoptRoot appends for it among
    // roots.
    SetSiblingIndex(std::numeric_limits<int>::max());
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* t = this;
    // Walks one name per pass: "a/b" looks for a child a, then for b under it. An empty path
    // returns this transform. Among siblings of the same name the first is taken, and there is no
    // return to try another if the rest of the path fails below it.
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        Transform* found = nullptr;
        for (auto& child : t->gameObject_->children())
            if (child->GetName() == name) {
                found = child->transform();
                break;
            }
        if (!found) return nullptr;
        t = found;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return const_cast<Transform*>(t);
}

bool Transform::IsChildOf(const Transform* other) const {
    // Starts at this transform, so it counts as a child of itself.
    for (const Transform* t = this; t; t = t->parent())
        if (t == other) return true;
    return false;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    Transform* old = parent();
    if (newParent == old || newParent == this) return;
    // A cycle would cut the branch off from its scene and make the walks up the parents endless.
    if (newParent && newParent->IsChildOf(this)) {
        Console::LogError("SetParent would make an object its own ancestor", gameObject_);
        return;
    }
    // Read before the move, since they are computed through the old parent chain.
    Vector3 wp = position();
    Quaternion wr = rotation();
    Vector3 ws = lossyScale();

    GameObject* go = gameObject_;
    ++GameObject::hierarchyEdits_;
    // Keeps the object alive between leaving the old list and entering the new one.
    std::unique_ptr<GameObject> owned;
    if (GameObject* op = go->parentObject()) {
        auto& kids = op->children_;
        auto it =
            std::find_if(kids.begin(), kids.end(), [go](const auto& k) { return k.get() == go; });
        owned = std::move(*it);
        kids.erase(it);
    } else {
        owned = go->scene()->ReleaseRoot(go);
    }
    if (newParent) {
        GameObject* np = newParent->gameObject();
        go->parent_ = np;
        np->children_.push_back(std::move(owned));
        // The whole branch takes the new parent's scene, which may differ from the old one.
        Scene::AssignScene(go, np->scene_);
    } else {
        // An object without a new parent becomes a root of the scene it is already in.
        Scene* s = go->scene_;
        go->parent_ = nullptr;
        s->AdoptRoot(std::move(owned));
    }
    if (worldPositionStays) {
        Transform* p = parent();
        // A world scale of 2 under a parent with scale 4 becomes a local scale of 0.5.
        localScale_ = p ? SafeDivide(ws, p->lossyScale()) : ws;
        SetPosition(wp);
        SetRotation(wr);
    }
    Touch();
    // Runs last, when parent, scene and pose are settled, because the new ancestors may change
    // whether the object is active.
    Lifecycle::RefreshActivation(go);
}

void Transform::Reflect(FieldVisitor& v) {
    v.Field("localPosition", localPosition_);
    v.Field("localRotation", localRotation_);
    v.Field("localScale", localScale_);
    // Reading writes the fields directly and bypasses the setters, so their normalizing and Touch
    // are done here.
    if (v.IsReading()) {
        localRotation_ = localRotation_.Normalized();
        Touch();
    }
}

}  // namespace Engine
