#pragma once
// Object identity and weak handles.
//
// Every engine object (game objects and components) owns a slot in a table of
// (pointer, generation) pairs. A Ref<T> stores the slot index and the generation it saw, so
// it reads empty as soon as the object is gone, without reference counting. Main thread only.

#include <cassert>
#include <cstdint>
#include <string>
#include <type_traits>

namespace Engine {

class Object;

struct ObjectHandle {
    uint32_t index = 0;  // 0 is never a live slot
    uint32_t generation = 0;
    constexpr bool operator==(const ObjectHandle&) const = default;
};

namespace detail {
Object* ResolveHandle(ObjectHandle h);
}

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& GetName() const { return name_; }
    virtual void SetName(std::string name) { name_ = std::move(name); }
    ObjectHandle Handle() const { return handle_; }
    // Unique for the life of the process; never reused.
    uint64_t GetInstanceID() const { return (uint64_t(handle_.generation) << 32) | handle_.index; }
    // True once Destroy was called; the object itself goes away at the end of the frame.
    bool IsDestroying() const { return destroying_; }

    // Deferred destruction: at the end of this frame, or after `delaySeconds` of game time.
    static void Destroy(Object* object, float delaySeconds = 0.0f);
    // Destroys at once. Only for code that owns the object's whole life (tests, tools).
    static void DestroyImmediate(Object* object);
    // Moves a game object (or a component's game object) to the persistent scene.
    static void DontDestroyOnLoad(Object* object);

protected:
    std::string name_;

private:
    friend class Lifecycle;
    ObjectHandle handle_;
    bool destroying_ = false;
};

// A weak reference to an engine object: empty once the object is destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : handle_(object ? object->Handle() : ObjectHandle{}) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : handle_(other.Handle()) {}

    T* Get() const {
        // Checked here, not on the class, so a type can hold a Ref to its own kind.
        static_assert(std::is_base_of_v<Object, T> || std::is_same_v<T, Object>,
                      "Ref<T> needs an engine object type");
        return static_cast<T*>(detail::ResolveHandle(handle_));
    }
    T* operator->() const {
        T* p = Get();
        assert(p && "dereferencing an empty Ref");
        return p;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    bool operator==(const T* p) const { return Get() == p; }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
    ObjectHandle Handle() const { return handle_; }
    // The stored handle itself, for visitors that read and write reference fields.
    ObjectHandle& RawHandle() { return handle_; }
    void Reset() { handle_ = {}; }

    // Writes the handle directly; used by loaders that checked the type already.
    static Ref FromHandleUnchecked(ObjectHandle h) {
        Ref r;
        r.handle_ = h;
        return r;
    }

private:
    ObjectHandle handle_;
};

// Ref<Derived> from Ref<Base>, empty when the object is not a Derived.
template <class To, class From>
Ref<To> RefCast(const Ref<From>& from) {
    return Ref<To>(dynamic_cast<To*>(from.Get()));
}

}  // namespace Engine
