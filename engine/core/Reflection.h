#pragma once
// Field reflection. A component declares its serialised fields once:
//
//     void Reflect(FieldVisitor& v) override {
//         v.Field("speed", speed);
//         v.Field("target", target);          // Ref<T> to an object in the same file
//         v.Field("material", material);      // std::shared_ptr<Material>, an asset by path
//         v.Field("waypoints", waypoints);    // std::vector of any of these
//         v.Field("tuning", tuning);          // a struct with its own Reflect(FieldVisitor&)
//     }
//
// The same declaration reads files (missing fields keep their defaults), writes them, and
// copies objects for Instantiate. Visitors implement the virtual primitives; the templates
// below map everything else onto them.

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace Engine {

class Asset;

// A reference field seen by a visitor: read the handle, or set it after a type check.
struct RefSlot {
    ObjectHandle* handle;
    bool (*accepts)(Object*);  // does the target have the field's type
};

// An asset field: the visitor reads the current asset or sets a new one after a type check.
struct AssetSlot {
    std::shared_ptr<Asset> (*get)(void* field);
    bool (*set)(void* field, const std::shared_ptr<Asset>& asset);  // false on a type mismatch
    void* field;
    const char* typeName;  // what the field expects, for error messages
};

class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;
    // True while reading (fields are written to), false while writing out.
    virtual bool IsReading() const = 0;

    virtual void Field(const char* name, bool& v) = 0;
    virtual void Field(const char* name, int32_t& v) = 0;
    virtual void Field(const char* name, int64_t& v) = 0;
    virtual void Field(const char* name, float& v) = 0;
    virtual void Field(const char* name, double& v) = 0;
    virtual void Field(const char* name, std::string& v) = 0;
    virtual void Field(const char* name, Vector2& v) = 0;
    virtual void Field(const char* name, Vector3& v) = 0;
    virtual void Field(const char* name, Vector4& v) = 0;
    virtual void Field(const char* name, Quaternion& v) = 0;
    virtual void Field(const char* name, Color& v) = 0;
    virtual void Field(const char* name, Rect& v) = 0;
    virtual void RefField(const char* name, RefSlot slot) = 0;
    virtual void AssetField(const char* name, AssetSlot slot) = 0;

    // Arrays: BeginArray gets the current size and returns the size to visit (the file's
    // size when reading); elements are then visited with a null name.
    virtual size_t BeginArray(const char* name, size_t currentSize) = 0;
    virtual void EndArray() = 0;
    // Nested structs.
    virtual bool BeginObject(const char* name) = 0;  // false: absent, skip the body
    virtual void EndObject() = 0;

    template <class T>
    void Field(const char* name, Ref<T>& ref) {
        RefSlot slot{&ref.RawHandle(),
                     [](Object* o) { return o == nullptr || dynamic_cast<T*>(o) != nullptr; }};
        RefField(name, slot);
    }

    template <class T>
    requires std::is_base_of_v<Asset, T>
    void Field(const char* name, std::shared_ptr<T>& asset) {
        AssetSlot slot{
            [](void* f) -> std::shared_ptr<Asset> { return *static_cast<std::shared_ptr<T>*>(f); },
            [](void* f, const std::shared_ptr<Asset>& a) {
                auto typed = std::dynamic_pointer_cast<T>(a);
                if (a && !typed) return false;
                *static_cast<std::shared_ptr<T>*>(f) = std::move(typed);
                return true;
            },
            &asset, T::kAssetTypeName};
        AssetField(name, slot);
    }

    template <class E>
    requires std::is_enum_v<E>
    void Field(const char* name, E& e) {
        int32_t v = static_cast<int32_t>(e);
        Field(name, v);
        if (IsReading()) e = static_cast<E>(v);
    }

    template <class T>
    requires requires(T& t, FieldVisitor& v) { t.Reflect(v); }
    void Field(const char* name, T& nested) {
        if (BeginObject(name)) {
            nested.Reflect(*this);
            EndObject();
        }
    }

    template <class T>
    void Field(const char* name, std::vector<T>& items) {
        size_t n = BeginArray(name, items.size());
        if (IsReading()) items.resize(n);
        for (size_t i = 0; i < n && i < items.size(); ++i) ElementField(items[i]);
        EndArray();
    }

private:
    template <class T>
    void ElementField(T& item) {
        Field(nullptr, item);
    }
    void ElementField(std::vector<bool>::reference) = delete;
};

}  // namespace Engine
