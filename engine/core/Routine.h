#pragma once
// Delayed routines as C++20 coroutines.
//
//     Routine Blink(Renderer* r) {
//         co_await Wait::Seconds(0.5f);
//         co_await Wait::EndOfFrame();
//         co_await SceneManager::LoadSceneAsync("UI");   // any IAsyncOperation
//         co_await Other();                              // a nested routine
//     }
//     handle = behaviour->StartCoroutine(Blink(renderer));
//
// A routine runs at once up to its first wait. Frame waits resume in the frame's routine
// phase, end-of-frame waits after rendering. A routine owned by a behaviour is aborted when
// that behaviour is destroyed or its game object deactivated; its frame (and the locals in it)
// is destroyed then. An exception escaping a routine ends it as Failed and is logged.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "engine/core/AsyncOperation.h"
#include "engine/core/Object.h"

namespace Engine {

enum class RoutineState { Running, Finished, Failed, Aborted };

namespace detail {
enum class WaitKind { None, NextFrame, GameSeconds, RealSeconds, EndOfFrame, Predicate, Child };

struct RoutineCore {
    ~RoutineCore();
    std::coroutine_handle<> handle;
    RoutineState state = RoutineState::Running;
    ObjectHandle owner;
    bool owned = false;
    WaitKind wait = WaitKind::None;
    double until = 0.0;
    std::function<bool()> predicate;
    int64_t suspendFrame = 0;
    bool suspendedAtEndOfFrame = false;
    std::shared_ptr<RoutineCore> child;
    std::weak_ptr<RoutineCore> parent;
    bool executing = false;
    bool abortRequested = false;
    bool started = false;
    std::string error;
};
}  // namespace detail

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct promise_type {
        std::shared_ptr<detail::RoutineCore> core = std::make_shared<detail::RoutineCore>();
        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();

        template <class A>
        decltype(auto) await_transform(A&& awaitable) {
            if constexpr (IsAsyncOperationPtr<std::remove_cvref_t<A>>::value) {
                return AsyncAwaiter{std::static_pointer_cast<IAsyncOperation>(awaitable)};
            } else {
                return std::forward<A>(awaitable);
            }
        }

    private:
        template <class T>
        struct IsAsyncOperationPtr : std::false_type {};
        template <class T>
        struct IsAsyncOperationPtr<std::shared_ptr<T>>
            : std::bool_constant<std::is_base_of_v<IAsyncOperation, T>> {};
        struct AsyncAwaiter {
            std::shared_ptr<IAsyncOperation> op;
            bool await_ready() const { return !op || op->IsDone(); }
            void await_suspend(Handle h);
            void await_resume() const {}
        };
    };

    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, nullptr)) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, nullptr);
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();  // never started
    }

    // Awaiting a routine runs it as a child; the parent resumes as soon as it ends.
    struct ChildAwaiter {
        Handle child;
        bool await_ready() const { return !child; }
        bool await_suspend(Handle parent);
        void await_resume() const {}
    };
    ChildAwaiter operator co_await() && { return ChildAwaiter{std::exchange(handle_, nullptr)}; }

    Handle Release() { return std::exchange(handle_, nullptr); }

private:
    explicit Routine(Handle h) : handle_(h) {}
    Handle handle_;
};

// What StartCoroutine returns: the routine's state, and a way to stop it.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::shared_ptr<detail::RoutineCore> core) : core_(std::move(core)) {}
    RoutineState state() const { return core_ ? core_->state : RoutineState::Aborted; }
    bool IsRunning() const { return state() == RoutineState::Running; }
    bool valid() const { return static_cast<bool>(core_); }
    const std::string& error() const;
    void Stop();
    bool operator==(const RoutineHandle& o) const { return core_ == o.core_; }

private:
    friend class Routines;
    std::shared_ptr<detail::RoutineCore> core_;
};

// The scheduler. Behaviours start routines through StartCoroutine; code without an owner
// (framework services) uses Routines::Start directly.
class Routines {
public:
    static RoutineHandle Start(Routine routine, Object* owner = nullptr);
    static void Stop(const RoutineHandle& handle);
    static void StopAllOwnedBy(const Object* owner);
    // Frame phases.
    static void RunFramePhase();
    static void RunEndOfFramePhase();
    static size_t RunningCount();
    static void Reset();
};

namespace Wait {
namespace detail_ {
struct Awaiter {
    Engine::detail::WaitKind kind;
    double amount = 0.0;
    std::function<bool()> predicate;
    bool await_ready() const;
    void await_suspend(Routine::Handle h) const;
    void await_resume() const {}
};
}  // namespace detail_
// Resumes in the next frame's routine phase.
inline detail_::Awaiter NextFrame() {
    return {Engine::detail::WaitKind::NextFrame};
}
// Seconds of game time (scaled; a time scale of 0 holds it).
inline detail_::Awaiter Seconds(float s) {
    return {Engine::detail::WaitKind::GameSeconds, s};
}
// Seconds of real time, unaffected by the time scale.
inline detail_::Awaiter SecondsRealtime(float s) {
    return {Engine::detail::WaitKind::RealSeconds, s};
}
// Resumes after this frame is rendered.
inline detail_::Awaiter EndOfFrame() {
    return {Engine::detail::WaitKind::EndOfFrame};
}
// Checked once per frame; continues at once when already true.
// With GCC 12 a predicate that captures something with a destructor (a shared_ptr, a string)
// must be awaited from a named local, `auto w = Wait::Until(...); co_await w;`: a lambda
// temporary inside a co_await expression is destroyed twice by that compiler.
inline detail_::Awaiter Until(std::function<bool()> pred) {
    return {Engine::detail::WaitKind::Predicate, 0.0, std::move(pred)};
}
inline detail_::Awaiter While(std::function<bool()> pred) {
    return Until([p = std::move(pred)] { return !p(); });
}
}  // namespace Wait

}  // namespace Engine
