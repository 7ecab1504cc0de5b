#pragma once
// Reads reflected fields from a JSON object (a component's "fields", a data asset's fields).
//
// A field missing from the JSON keeps the value the constructor gave it. A field present with
// the wrong JSON type, a key no declaration asks for, a reference to an id the file does not
// have, or an asset of the wrong kind is a ContentError naming the file, the JSON pointer of
// the value and the reason. Value forms (see content/README.md):
//
//   bool, integers, floats, strings   JSON booleans, integers, numbers, strings
//   Vector2/3/4                        [x, y], [x, y, z], [x, y, z, w]
//   Quaternion                         [x, y, z, w] or {"euler": [x, y, z]} in degrees
//   Color                              [r, g, b] or [r, g, b, a] (0..1), or "#RRGGBB" / "#RRGGBBAA"
//   Rect                               [x, y, width, height]
//   Ref<T>                             {"ref": id} or null
//   std::shared_ptr<SomeAsset>         {"asset": "path/in/content.ext"} or null
//   std::vector<T>                     [ ... ]
//   nested structs, enums              { ... } with their own fields; enums as integers

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Reflection.h"
#include "engine/data/Json.h"

namespace Engine {

// Objects and components of one file by their local id.
using LocalIds = std::unordered_map<int64_t, Object*>;

class JsonFieldReader final : public FieldVisitor {
public:
    struct Context {
        std::string file;               // for error messages
        std::string typeName;           // what is being read, for error messages
        const LocalIds* ids = nullptr;  // null: the file holds no objects to refer to
        // Copies of live objects refer to things outside the copy by index into these tables
        // ({"$external": k}, {"$asset": k}); files never do.
        const std::vector<ObjectHandle>* externalObjects = nullptr;
        const std::vector<std::shared_ptr<Asset>>* externalAssets = nullptr;
        // Every asset that was set into a field, so the caller can keep it loaded.
        std::vector<std::shared_ptr<Asset>>* usedAssets = nullptr;
    };

    // `fields` must be a JSON object; `pointer` is its place in the file.
    JsonFieldReader(const Json& fields, std::string pointer, const Context& context);

    // Reads `target`'s declared fields, then rejects keys no declaration asked for.
    template <class T>
    void Read(T& target) {
        target.Reflect(*this);
        Finish();
    }
    // The unknown-key check of Read, for callers that call Reflect themselves.
    void Finish();

    bool IsReading() const override { return true; }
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

private:
    struct Frame {
        const Json* node;  // null: the array or object is absent, its elements keep defaults
        bool isArray = false;
        size_t next = 0;                    // next element of an array
        std::string segment;                // this frame's token in the pointer
        std::vector<const char*> declared;  // names asked for, for the unknown-key check
    };

    const Json* Lookup(const char* name);
    std::string Place() const;  // pointer of the value Lookup returned last
    [[noreturn]] void Fail(const std::string& reason) const;
    // A JSON number as a float; a number beyond a float's range fails (it would become an
    // infinity, which a file cannot hold: written back it would read as null).
    float FloatOf(const Json& number) const;
    // The integer `j` holds, if it fits an `Int` (a signed 32- or 64-bit field).
    template <class Int>
    Int IntegerOf(const Json& j) const;
    void CheckUnknownKeys(const Frame& f) const;
    template <size_t N>
    bool ReadFloats(const char* name, float (&out)[N], const char* what);

    Context ctx_;
    std::string base_;
    std::vector<Frame> frames_;
    std::string lastSegment_;
};

}  // namespace Engine
