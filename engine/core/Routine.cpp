/*
 * Schedules coroutines on one thread: a started routine runs at once up to its first suspension,
 * then waits in gRoutines until a phase resumes it. The awaiters record in the core what it waits
 * for; RunFramePhase tests that condition, while RunEndOfFramePhase serves end-of-frame waits. A
 * routine awaiting a child is skipped by both and continues when the child finishes or fails.
 * Stopping goes through Abort, which takes the child down first and puts off destroying a frame
 * that is still executing.
 */
#include "engine/core/Routine.h"

#include <algorithm>
#include <vector>

#include "engine/core/Console.h"
#include "engine/core/Time.h"

namespace Engine {
namespace {
using Core = detail::RoutineCore;
using detail::WaitKind;

std::vector<std::shared_ptr<Core>> gRoutines;  // running ones, children included
// True during the end-of-frame pass, so that a suspension can record which phase it happened in.
bool gInEndOfFrame = false;
const std::string kNoError;

void Remove(Core* c) {
    auto it = std::find_if(gRoutines.begin(), gRoutines.end(),
                           [c](const auto& p) { return p.get() == c; });
    if (it != gRoutines.end()) gRoutines.erase(it);
}

void DestroyFrame(Core& c) {
    if (c.handle) {
        // The handle is cleared before destroy because destructors of the coroutine's locals may
        // call back in here; a repeated call then finds nothing to destroy.
        auto h = std::exchange(c.handle, nullptr);
        h.destroy();
    }
}

void Abort(std::shared_ptr<Core> c);
void Resume(std::shared_ptr<Core> c);

// Called after a routine's code returned control: it finished, failed, or suspended again.
void AfterResume(std::shared_ptr<Core> c) {
    // A stop requested while the code was on the stack is carried out now that control is back. It
    // comes before the completion check, so such a routine ends as Aborted even if it ran to its
    // end.
    if (c->abortRequested) {
        c->abortRequested = false;
        Abort(c);
        return;
    }
    if (c->state != RoutineState::Running) return;  // aborted from inside
    if (!c->handle || !c->handle.done()) {
        c->suspendFrame = Time::frameCount();
        c->suspendedAtEndOfFrame = gInEndOfFrame;
        return;
    }
    // The error text decides the outcome: unhandled_exception fills it, and empty means Finished.
    c->state = c->error.empty() ? RoutineState::Finished : RoutineState::Failed;
    DestroyFrame(*c);
    Remove(c.get());
    // The parameter c still holds the core after Remove dropped the list's reference, so its
    // parent link stays readable. The parent continues in this same call, without waiting for the
    // next frame, and a failed child resumes it as well.
    if (auto parent = c->parent.lock();
        parent && parent->state == RoutineState::Running && parent->wait == WaitKind::Child) {
        parent->child.reset();
        parent->wait = WaitKind::None;
        Resume(parent);
    }
}

void Resume(std::shared_ptr<Core> c) {
    if (!c->handle || c->state != RoutineState::Running) return;
    c->executing = true;
    c->wait = WaitKind::None;
    c->handle.resume();
    c->executing = false;
    AfterResume(c);
}

void Abort(std::shared_ptr<Core> c) {
    if (c->state != RoutineState::Running) return;
    if (c->child) {
        // Moved out first, so the parent no longer refers to the child while the child is being
        // torn down.
        auto child = std::move(c->child);
        Abort(child);
    }
    // Destroying a coroutine frame that is not suspended is undefined behaviour, so a routine that
    // stops itself only leaves a flag for AfterResume or the child awaiter.
    if (c->executing) {
        c->abortRequested = true;  // destroyed as soon as it suspends
        return;
    }
    c->state = RoutineState::Aborted;
    DestroyFrame(*c);
    Remove(c.get());
}

bool Ready(const Core& c) {
    int64_t frame = Time::frameCount();
    switch (c.wait) {
        case WaitKind::None:  // a foreign awaitable: treated as a frame wait
        case WaitKind::NextFrame:
            // Requiring a later frame means that a wait of 0 seconds begun in frame 10 resumes in
            // frame 11 at the earliest.
            return frame > c.suspendFrame;
        case WaitKind::GameSeconds:
            return frame > c.suspendFrame && Time::time() >= c.until;
        case WaitKind::RealSeconds:
            return frame > c.suspendFrame && Time::realtimeSinceStartup() >= c.until;
        case WaitKind::Predicate:
            return frame > c.suspendFrame && c.predicate && c.predicate();
        default:
            return false;
    }
}

std::shared_ptr<Core> StartCore(Routine::Handle h, Object* owner,
                                const std::shared_ptr<Core>& parent) {
    auto core = h.promise().core;
    core->handle = h;
    core->started = true;
    if (owner) {
        core->owner = owner->Handle();
        core->owned = true;
    }
    core->parent = parent;
    gRoutines.push_back(core);
    // Registered before this first run, so code inside it can already find and stop the routine.
    Resume(core);
    return core;
}
}  // namespace

detail::RoutineCore::~RoutineCore() {
    if (handle) handle.destroy();
}

void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        core->error = e.what();
    } catch (...) {
        core->error = "unknown exception";
    }
    Console::LogError("Routine failed: " + core->error);
}

void Routine::promise_type::AsyncAwaiter::await_suspend(Handle h) {
    auto& c = *h.promise().core;
    c.wait = detail::WaitKind::Predicate;
    // The closure keeps its own copy of op, so the poll does not depend on the awaiter object.
    c.predicate = [op = op] { return op->IsDone(); };
}

bool Routine::ChildAwaiter::await_suspend(Handle parent) {
    auto parentCore = parent.promise().core;
    Object* owner = parentCore->owned ? detail::ResolveHandle(parentCore->owner) : nullptr;
    // Ownership of the frame passes from the awaiter to the child's core, so it is not destroyed
    // twice.
    Handle h = std::exchange(child, nullptr);
    auto childCore = h.promise().core;
    // Link first: the child may finish during its first run.
    parentCore->wait = WaitKind::Child;
    parentCore->child = childCore;
    childCore->handle = h;
    childCore->started = true;
    // Inheriting the owner lets StopAllOwnedBy and the owner checks reach the child directly.
    childCore->owner = parentCore->owner;
    childCore->owned = parentCore->owned && owner;
    childCore->parent = parentCore;
    gRoutines.push_back(childCore);
    childCore->executing = true;
    h.resume();
    childCore->executing = false;
    if (childCore->abortRequested) {
        childCore->abortRequested = false;
        Abort(childCore);
    }
    if (childCore->state == RoutineState::Running && !h.done()) {
        childCore->suspendFrame = Time::frameCount();
        childCore->suspendedAtEndOfFrame = gInEndOfFrame;
        return true;  // parent waits
    }
    // The child is over already: clean it up and let the parent go on without suspending.
    if (childCore->state == RoutineState::Running)
        childCore->state = childCore->error.empty() ? RoutineState::Finished : RoutineState::Failed;
    DestroyFrame(*childCore);
    Remove(childCore.get());
    parentCore->child.reset();
    parentCore->wait = WaitKind::None;
    return false;
}

bool Wait::detail_::Awaiter::await_ready() const {
    // A predicate that already holds skips the suspension, so the routine goes on in the same
    // frame.
    return kind == Engine::detail::WaitKind::Predicate && predicate && predicate();
}

void Wait::detail_::Awaiter::await_suspend(Routine::Handle h) const {
    auto& c = *h.promise().core;
    c.wait = kind;
    switch (kind) {
        case WaitKind::GameSeconds:
            // Stored as an absolute time: 0.5 seconds requested at 12.0 gives 12.5, which Ready
            // compares with the clock.
            c.until = Time::time() + amount;
            break;
        case WaitKind::RealSeconds:
            c.until = Time::realtimeSinceStartup() + amount;
            break;
        case WaitKind::Predicate:
            c.predicate = predicate;
            break;
        default:
            break;
    }
}

const std::string& RoutineHandle::error() const {
    return core_ ? core_->error : kNoError;
}

void RoutineHandle::Stop() {
    if (core_) Abort(core_);
}

RoutineHandle Routines::Start(Routine routine, Object* owner) {
    Routine::Handle h = routine.Release();
    if (!h) return RoutineHandle();
    return RoutineHandle(StartCore(h, owner, nullptr));
}

void Routines::Stop(const RoutineHandle& handle) {
    if (handle.core_) Abort(handle.core_);
}

void Routines::StopAllOwnedBy(const Object* owner) {
    if (!owner || gRoutines.empty()) return;
    ObjectHandle h = owner->Handle();
    // Collected first because Abort erases from gRoutines, which would invalidate the loop's
    // iterators. A child already stopped through its parent is harmless here, since Abort ignores
    // routines that are not Running.
    std::vector<std::shared_ptr<Core>> doomed;
    for (auto& c : gRoutines)
        if (c->owned && c->owner == h) doomed.push_back(c);
    for (auto& c : doomed) Abort(c);
}

void Routines::RunFramePhase() {
    if (gRoutines.empty()) return;
    // Resumed code may start or end routines and so change gRoutines. The copy keeps iteration
    // valid and the cores alive; those that ended meanwhile fail the state check, and new ones
    // wait for a later pass.
    auto snapshot = gRoutines;
    for (auto& c : snapshot) {
        if (c->state != RoutineState::Running || c->executing) continue;
        if (c->owned && !detail::ResolveHandle(c->owner)) {
            Abort(c);
            continue;
        }
        if (c->wait == WaitKind::EndOfFrame || c->wait == WaitKind::Child) continue;
        if (Ready(*c)) Resume(c);
    }
}

void Routines::RunEndOfFramePhase() {
    if (gRoutines.empty()) return;
    gInEndOfFrame = true;
    auto snapshot = gRoutines;
    int64_t frame = Time::frameCount();
    for (auto& c : snapshot) {
        if (c->state != RoutineState::Running || c->wait != WaitKind::EndOfFrame) continue;
        // Without this, a routine in the snapshot that was resumed early by its child and then
        // awaited the end of frame would run again in this pass. One that suspended in frame 10's
        // normal phase still resumes at frame 10's end.
        if (c->suspendFrame == frame && c->suspendedAtEndOfFrame) continue;  // next frame's end
        if (c->owned && !detail::ResolveHandle(c->owner)) {
            Abort(c);
            continue;
        }
        Resume(c);
    }
    gInEndOfFrame = false;
}

size_t Routines::RunningCount() {
    return gRoutines.size();
}

void Routines::Reset() {
    // The list is emptied before frames are destroyed, so destructors that call back see no
    // running routines. Marking each core Aborted makes later Stop calls on leftover handles do
    // nothing.
    auto all = std::move(gRoutines);
    gRoutines.clear();
    for (auto& c : all) {
        c->state = RoutineState::Aborted;
        c->child.reset();
        DestroyFrame(*c);
    }
}

}  // namespace Engine
