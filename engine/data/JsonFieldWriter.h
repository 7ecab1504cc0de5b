#pragma once
// Writes reflected fields into a JSON object, in the forms JsonFieldReader reads.
//
// References: to an object or component the caller gave an id → {"ref": id}; to anything else
// → kept in the context's external table when there is one (copies of live objects), otherwise
// written as null with a warning (files can only name what they contain). Assets: by path, or
// through the external asset table for assets made in code.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Reflection.h"
#include "engine/data/Json.h"

namespace Engine {

class JsonFieldWriter final : public FieldVisitor {
public:
    struct Context {
        const std::unordered_map<const Object*, int64_t>* ids = nullptr;
        std::vector<ObjectHandle>* externalObjects = nullptr;
        std::vector<std::shared_ptr<Asset>>* externalAssets = nullptr;
        std::string what;  // who is written, for warnings ("Player/PlayerControl")
    };

    JsonFieldWriter(Json& out, const Context& context);

    template <class T>
    void Write(T& source) {
        source.Reflect(*this);
    }

    bool IsReading() const override { return false; }
    void Field(const char* name, bool& v) override;
    void Field(const char* name, int32_t& v) override;
    void Field(const char* name, int64_t& v) override;
    void Field(const char* name, float& v) override;
    void Field(const char* name, double& v) override;
    void Field(const char* name, std::string& v) override;
    void Field(const char* name, Vector2& v) override;
    void Field(const char* name, Vector3& v) override;
    void Field(const char* name, Vector4& v) override;
    void Field(const char* name, Quaternion& v) override;
    void Field(const char* name, Color& v) override;
    void Field(const char* name, Rect& v) override;
    void RefField(const char* name, RefSlot slot) override;
    void AssetField(const char* name, AssetSlot slot) override;
    size_t BeginArray(const char* name, size_t currentSize) override;
    void EndArray() override;
    bool BeginObject(const char* name) override;
    void EndObject() override;
    using FieldVisitor::Field;

    // A float as the shortest decimal that reads back to the same float ("0.1", not
    // "0.10000000149011612"), so written files stay readable.
    static Json FloatValue(float f);

private:
    void Put(const char* name, Json value);
    Json& Open(const char* name, Json value);

    Context ctx_;
    std::vector<Json*> stack_;
};

// A visitor that only collects the objects reference fields point at (for id assignment).
class RefCollector final : public FieldVisitor {
public:
    std::vector<Object*> targets;

    bool IsReading() const override { return false; }
    void Field(const char*, bool&) override {}
    void Field(const char*, int32_t&) override {}
    void Field(const char*, int64_t&) override {}
    void Field(const char*, float&) override {}
    void Field(const char*, double&) override {}
    void Field(const char*, std::string&) override {}
    void Field(const char*, Vector2&) override {}
    void Field(const char*, Vector3&) override {}
    void Field(const char*, Vector4&) override {}
    void Field(const char*, Quaternion&) override {}
    void Field(const char*, Color&) override {}
    void Field(const char*, Rect&) override {}
    void RefField(const char*, RefSlot slot) override;
    void AssetField(const char*, AssetSlot) override {}
    size_t BeginArray(const char*, size_t currentSize) override { return currentSize; }
    void EndArray() override {}
    bool BeginObject(const char*) override { return true; }
    void EndObject() override {}
    using FieldVisitor::Field;
};

}  // namespace Engine
