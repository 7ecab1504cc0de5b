/*
 * Takes components through Awake, OnEnable, Start, the update phases, OnDisable and OnDestroy.
 * Activate lists an enabled behaviour in gActive and queues it for RunStarts, which marks it as
 * started so that the update phases call it; Deactivate leaves a hole in its place. Inside a
 * ConstructionScope, activation waits until the outermost scope closes. Destruction has two steps:
 * ScheduleDestroy queues a handle, and ProcessDestroyQueue later runs the callbacks and frees the
 * object. Standard exceptions thrown by callbacks are logged, so that the other objects still get
 * their turn.
 */
#include "engine/core/Lifecycle.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

namespace Engine {
namespace {
int gConstructionDepth = 0;
std::vector<Ref<Component>> gPendingActivation;  // components made inside a construction scope
std::vector<Ref<GameObject>> gTouched;           // objects whose activation changed inside one

// Behaviours that are active and enabled. Removal leaves a hole that is compacted between
// phases, so a list being walked never shifts under the walker. Whether each has started is
// kept here too, so that a phase reads a behaviour's object only to call it.
struct Listed {
    Behaviour* behaviour;
    bool started;
};
std::vector<Listed> gActive;
// Number of empty entries in gActive; whoever empties one must count it here, or Compact and
// ActiveBehaviourCount go wrong.
size_t gHoles = 0;
// Depth of nested walks, as a callback may start another one; entries move only when it is back at
// zero.
int gWalking = 0;

std::vector<Ref<Behaviour>> gStartPending;

struct PendingDestroy {
    double atTime;
    // A handle instead of a pointer, since the object may be gone before its time comes.
    ObjectHandle handle;
};
std::vector<PendingDestroy> gDestroyQueue;

// Closes the holes in order and tells each behaviour its new slot: [A, hole, C] becomes [A, C],
// and C's slot goes from 2 to 1. Deactivate indexes the list by that slot, so the two must agree.
void Compact() {
    if (gHoles == 0 || gWalking > 0) return;
    size_t out = 0;
    for (size_t i = 0; i < gActive.size(); ++i) {
        if (Behaviour* b = gActive[i].behaviour) {
            gActive[out] = gActive[i];
            Lifecycle::SetSlot(b, static_cast<int>(out));
            ++out;
        }
    }
    gActive.resize(out);
    gHoles = 0;
}

std::string Describe(Component* c, const char* what) {
    std::string s = what;
    s += " failed on '";
    s += c && c->gameObject() ? c->gameObject()->GetName() : std::string("?");
    s += "'";
    return s;
}

template <class Fn>
inline void Call(Behaviour* b, const char* what, Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        Console::LogError(Describe(b, what) + ": " + e.what(), b);
    }
}

// Calls `fn` for every listed behaviour, or only for those that have started.
template <class Fn>
void Walk(bool startedOnly, Fn&& fn) {
    ++gWalking;
    // Index loop: behaviours enabled during the walk are appended and seen by it. Each call
    // reads its behaviour's object (the virtual table, then the derived class's own fields past
    // the 128 bytes of Behaviour), which lies wherever it was allocated: with thousands of
    // behaviours every call waited for memory. The objects a few places ahead are fetched
    // while this one runs.
    constexpr size_t kAhead = 8;
    for (size_t i = 0; i < gActive.size(); ++i) {
        if (i + kAhead < gActive.size()) {
            const char* ahead = reinterpret_cast<const char*>(gActive[i + kAhead].behaviour);
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 128);
        }
        const Listed& e = gActive[i];
        if (e.behaviour && (e.started || !startedOnly)) fn(e.behaviour);
    }
    --gWalking;
    Compact();
}
}  // namespace

void Lifecycle::SetSlot(Behaviour* b, int slot) {
    b->updateSlot_ = slot;
}

Lifecycle::ConstructionScope::ConstructionScope() {
    ++gConstructionDepth;
}

Lifecycle::ConstructionScope::~ConstructionScope() {
    // Only the outermost scope does the work; the depth is already zero here, so components added
    // by the callbacks below activate directly.
    if (--gConstructionDepth > 0) return;
    // Awake and OnEnable in creation order, for what is active now.
    auto pending = std::move(gPendingActivation);
    // The lists are emptied before any callback runs, because a callback may open a scope of its
    // own and fill them again.
    gPendingActivation.clear();
    auto touched = std::move(gTouched);
    gTouched.clear();
    for (auto& ref : pending) {
        Component* c = ref.Get();
        if (c && !c->IsDestroying() && c->gameObject()->activeInHierarchy()) Activate(c);
    }
    // Comes after the pending components, so Awake follows creation order. Components already
    // enabled above are passed over by the checks in Activate.
    for (auto& ref : touched)
        if (GameObject* go = ref.Get()) RefreshActivation(go);
}

void Lifecycle::ComponentAdded(Component* c) {
    if (gConstructionDepth > 0) {
        gPendingActivation.emplace_back(c);
        return;
    }
    if (c->gameObject()->activeInHierarchy()) Activate(c);
}

void Lifecycle::Activate(Component* c) {
    if (!c->awoken_) {
        // Set before the call, so that an Awake that toggles its own object cannot run Awake a
        // second time.
        c->awoken_ = true;
        try {
            c->Awake();
        } catch (const std::exception& e) {
            Console::LogError(Describe(c, "Awake") + ": " + e.what(), c);
        }
        // Awake may have switched the object off or destroyed it.
        if (c->IsDestroying() || !c->gameObject()->activeInHierarchy()) return;
    }
    // enabledCalled_ pairs the callbacks: OnEnable is not repeated until Deactivate has cleared
    // it. It is tested after Awake, which may itself have led to activation.
    if (!c->enabled_ || c->enabledCalled_) return;
    c->enabledCalled_ = true;
    if (auto* b = dynamic_cast<Behaviour*>(c)) {
        b->updateSlot_ = static_cast<int>(gActive.size());
        // Listed before OnEnable runs, so a behaviour that disables itself there has a slot for
        // Deactivate to empty. One that started earlier keeps its flag and gets updates again
        // without a second Start.
        gActive.push_back({b, b->started_});
        if (!b->started_) gStartPending.emplace_back(b);
    }
    try {
        c->OnEnable();
    } catch (const std::exception& e) {
        Console::LogError(Describe(c, "OnEnable") + ": " + e.what(), c);
    }
}

void Lifecycle::Deactivate(Component* c) {
    if (!c->enabledCalled_) return;
    c->enabledCalled_ = false;
    if (auto* b = dynamic_cast<Behaviour*>(c)) {
        if (b->updateSlot_ >= 0) {
            // Emptied in place, not erased, because a walk may be passing over the list.
            gActive[b->updateSlot_].behaviour = nullptr;
            b->updateSlot_ = -1;
            ++gHoles;
        }
    }
    try {
        c->OnDisable();
    } catch (const std::exception& e) {
        Console::LogError(Describe(c, "OnDisable") + ": " + e.what(), c);
    }
}

void Lifecycle::RefreshActivation(GameObject* go) {
    GameObject* parent = go->parent_;
    // Relies on the parent's cached flag being current, which is why parents are refreshed before
    // their children. An object with activeSelf_ true under an inactive parent comes out inactive.
    bool active = go->activeSelf_ && (!parent || parent->hierarchyActive_);
    bool changed = active != go->hierarchyActive_;
    go->hierarchyActive_ = active;
    // Inside a scope, switching on only updates the flags down the tree and leaves the callbacks
    // to the scope's end; switching off falls through and takes effect now.
    if (gConstructionDepth > 0) {
        gTouched.emplace_back(go);
        if (active) {
            for (auto& child : go->children_) RefreshActivation(child.get());
            return;
        }
    }
    // Components are visited even when the flag did not change: an object made inside a
    // construction scope may hold components that were never enabled.
    const size_t count = go->components_.size();
    // The count is taken beforehand: a component added by a callback has already been through
    // ComponentAdded. The second test covers a list that shrank meanwhile.
    for (size_t i = 0; i < count && i < go->components_.size(); ++i) {
        Component* c = go->components_[i].get();
        if (c->IsDestroying()) continue;
        if (active) {
            if (gConstructionDepth == 0) Activate(c);
        } else {
            Deactivate(c);
            // Routines stop here only when the object itself goes inactive; disabling a single
            // component through ComponentEnabledChanged does not stop them.
            if (changed && dynamic_cast<Behaviour*>(c)) Routines::StopAllOwnedBy(c);
        }
        if (go->hierarchyActive_ != active) return;  // a callback flipped it again
    }
    for (size_t i = 0; i < go->children_.size(); ++i) RefreshActivation(go->children_[i].get());
}

void Lifecycle::ComponentEnabledChanged(Component* c) {
    if (!c->gameObject() || !c->gameObject()->activeInHierarchy() || gConstructionDepth > 0) return;
    if (c->enabled_)
        Activate(c);
    else
        Deactivate(c);
}

void Lifecycle::ScheduleDestroy(Object* object, double atTime) {
    // An object due now is marked at once, so that lookups such as GetComponent skip it although
    // it exists until the queue is processed. One with a later time stays visible until then.
    if (atTime <= Time::time()) object->destroying_ = true;
    gDestroyQueue.push_back({atTime, object->Handle()});
}

void Lifecycle::ProcessDestroyQueue() {
    if (gDestroyQueue.empty()) return;
    double now = Time::time();
    std::vector<PendingDestroy> due;
    // Moves what is due to the back, keeping the order of the requests: at time 5, entries for 3,
    // 9 and 5 become 9, then 3 and 5.
    auto split = std::stable_partition(gDestroyQueue.begin(), gDestroyQueue.end(),
                                       [now](const PendingDestroy& p) { return p.atTime > now; });
    due.assign(split, gDestroyQueue.end());
    // Taken off the queue before anything is destroyed, so that callbacks may schedule more; those
    // requests wait for the next call.
    gDestroyQueue.erase(split, gDestroyQueue.end());
    for (auto& p : due)
        if (Object* o = detail::ResolveHandle(p.handle)) DestroyNow(o);
}

void Lifecycle::DestroyNow(Object* object) {
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        // All callbacks run while the tree is still linked and owned; only then is the object
        // detached and freed.
        DestroyTree(go);
        GameObject* parent = go->parent_;
        if (parent) {
            auto& kids = parent->children_;
            auto it = std::find_if(kids.begin(), kids.end(),
                                   [go](const auto& p) { return p.get() == go; });
            if (it != kids.end()) {
                // Keeps the object alive past the erase, so its destructor runs when the parent's
                // list is whole again.
                std::unique_ptr<GameObject> doomed = std::move(*it);
                kids.erase(it);
            }
        } else if (go->scene_) {
            auto doomed = go->scene_->ReleaseRoot(go);
        } else {
            delete go;
        }
        return;
    }
    if (auto* c = dynamic_cast<Component*>(object)) {
        if (dynamic_cast<Transform*>(c)) {
            Console::LogError("A Transform cannot be destroyed on its own", c->gameObject());
            // Takes back the mark set by ScheduleDestroy, so that lookups find the transform
            // again.
            object->destroying_ = false;
            return;
        }
        DestroyComponent(c);
        GameObject* go = c->gameObject();
        auto& comps = go->components_;
        auto it =
            std::find_if(comps.begin(), comps.end(), [c](const auto& p) { return p.get() == c; });
        if (it != comps.end()) {
            std::unique_ptr<Component> doomed = std::move(*it);
            comps.erase(it);
        }
    }
}

void Lifecycle::DestroyComponent(Component* c) {
    c->destroying_ = true;
    // OnDisable comes before OnDestroy, and only if the component was enabled.
    Deactivate(c);
    if (dynamic_cast<Behaviour*>(c)) Routines::StopAllOwnedBy(c);
    // A component that never had Awake gets no OnDestroy either.
    if (c->awoken_) {
        try {
            c->OnDestroy();
        } catch (const std::exception& e) {
            Console::LogError(Describe(c, "OnDestroy") + ": " + e.what(), c);
        }
    }
}

void Lifecycle::DestroyTree(GameObject* go) {
    // Marks are set on the way down and callbacks run on the way up, so a child's OnDestroy
    // already sees its ancestors in this tree as being destroyed.
    go->destroying_ = true;
    // Children first; their callbacks may still look at the parent.
    for (size_t i = 0; i < go->children_.size(); ++i) DestroyTree(go->children_[i].get());
    for (size_t i = 0; i < go->components_.size(); ++i) DestroyComponent(go->components_[i].get());
}

void Lifecycle::RunStarts() {
    if (gStartPending.empty()) return;
    // Behaviours enabled by a Start below go into the emptied list and start at the next call.
    auto pending = std::move(gStartPending);
    gStartPending.clear();
    for (auto& ref : pending) {
        Behaviour* b = ref.Get();
        // One disabled before its Start loses this entry, and Activate queues it again. If it was
        // enabled, disabled and enabled before this call it is queued twice, and started_ stops
        // the second entry.
        if (!b || b->started_ || !b->enabledCalled_) continue;
        // Set before the call, so a behaviour whose Start throws still counts as started and
        // receives updates.
        b->started_ = true;
        if (b->updateSlot_ >= 0) gActive[size_t(b->updateSlot_)].started = true;
        Call(b, "Start", [b] { b->Start(); });
    }
}

void Lifecycle::RunUpdates() {
    // A behaviour enabled during the phase is appended to the list but not yet started, so its
    // first Update comes after the next RunStarts.
    Walk(true, [](Behaviour* b) { Call(b, "Update", [b] { b->Update(); }); });
}

void Lifecycle::RunFixedUpdates() {
    Walk(true, [](Behaviour* b) { Call(b, "FixedUpdate", [b] { b->FixedUpdate(); }); });
}

void Lifecycle::RunLateUpdates() {
    Walk(true, [](Behaviour* b) { Call(b, "LateUpdate", [b] { b->LateUpdate(); }); });
}

void Lifecycle::ForEachActiveBehaviour(const std::function<void(Behaviour*)>& fn) {
    // Unlike the update phases, this also reaches behaviours still waiting for their Start.
    Walk(false, [&](Behaviour* b) { Call(b, "callback", [&] { fn(b); }); });
}

size_t Lifecycle::ActiveBehaviourCount() {
    return gActive.size() - gHoles;
}

void Lifecycle::Reset() {
    gPendingActivation.clear();
    gTouched.clear();
    gStartPending.clear();
    gDestroyQueue.clear();
    // The slots are cleared so that a later Deactivate or Unlist does not index the emptied list.
    for (const Listed& e : gActive)
        if (e.behaviour) e.behaviour->updateSlot_ = -1;
    gActive.clear();
    gHoles = 0;
}

void Lifecycle::Guard(Component* c, const char* what, const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        Console::LogError(Describe(c, what) + ": " + e.what(), c);
    }
}

// Drops a behaviour from the list without any callback. The entry is emptied only if it still
// holds this behaviour, so a stale slot cannot remove another one.
void Lifecycle::Unlist(Behaviour* b) {
    if (b->updateSlot_ >= 0 && size_t(b->updateSlot_) < gActive.size() &&
        gActive[b->updateSlot_].behaviour == b) {
        gActive[b->updateSlot_].behaviour = nullptr;
        ++gHoles;
    }
    b->updateSlot_ = -1;
}

}  // namespace Engine
