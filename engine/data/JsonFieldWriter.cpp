/*
 * Builds a JSON tree from an object's fields as its Reflect visits them. stack_ points at the
 * arrays and objects still open; Put adds a finished value to the innermost one, and Open adds a
 * container that BeginArray or BeginObject then pushes. Only the innermost may grow, since adding
 * to an outer one could move its elements and leave the pointers above it dangling. RefCollector
 * answers the same calls but only gathers the targets of references.
 */
#include "engine/data/JsonFieldWriter.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "engine/core/Asset.h"
#include "engine/core/Console.h"
#include "engine/core/GameObject.h"

namespace Engine {

// An object passed in keeps the keys it has; any other value, null included, is replaced by an
// empty object. The tree stays the caller's and must outlive the writer.
JsonFieldWriter::JsonFieldWriter(Json& out, const Context& context) : ctx_(context) {
    if (!out.is_object()) out = Json::object();
    stack_.push_back(&out);
}

Json JsonFieldWriter::FloatValue(float f) {
    if (!std::isfinite(f)) return Json(double(f));  // nlohmann writes these as null
    char buf[32];
    // to_chars writes no terminator, and strtod needs one. A float's shortest form takes about 15
    // characters at most, so 32 leave room for it.
    auto res = std::to_chars(buf, buf + sizeof buf, f);
    *res.ptr = '\0';
    return Json(std::strtod(buf, nullptr));
}

void JsonFieldWriter::Put(const char* name, Json value) {
    Json& top = *stack_.back();
    if (top.is_array())
        top.push_back(std::move(value));
    else
        top[name ? name : ""] = std::move(value);
}

// Returns the value at its place in the tree, not the argument, so that later calls fill the right
// node. A key that already exists has its value replaced.
Json& JsonFieldWriter::Open(const char* name, Json value) {
    Json& top = *stack_.back();
    if (top.is_array()) {
        top.push_back(std::move(value));
        return top.back();
    }
    Json& slot = top[name ? name : ""];
    slot = std::move(value);
    return slot;
}

void JsonFieldWriter::Field(const char* name, bool& v) {
    Put(name, v);
}
void JsonFieldWriter::Field(const char* name, int32_t& v) {
    Put(name, v);
}
void JsonFieldWriter::Field(const char* name, int64_t& v) {
    Put(name, v);
}
void JsonFieldWriter::Field(const char* name, float& v) {
    Put(name, FloatValue(v));
}
void JsonFieldWriter::Field(const char* name, double& v) {
    Put(name, v);
}
void JsonFieldWriter::Field(const char* name, std::string& v) {
    Put(name, v);
}
void JsonFieldWriter::Field(const char* name, Vector2& v) {
    Put(name, Json::array({FloatValue(v.x), FloatValue(v.y)}));
}
void JsonFieldWriter::Field(const char* name, Vector3& v) {
    Put(name, Json::array({FloatValue(v.x), FloatValue(v.y), FloatValue(v.z)}));
}
void JsonFieldWriter::Field(const char* name, Vector4& v) {
    Put(name, Json::array({FloatValue(v.x), FloatValue(v.y), FloatValue(v.z), FloatValue(v.w)}));
}
void JsonFieldWriter::Field(const char* name, Quaternion& v) {
    Put(name, Json::array({FloatValue(v.x), FloatValue(v.y), FloatValue(v.z), FloatValue(v.w)}));
}
void JsonFieldWriter::Field(const char* name, Color& v) {
    Put(name, Json::array({FloatValue(v.r), FloatValue(v.g), FloatValue(v.b), FloatValue(v.a)}));
}
void JsonFieldWriter::Field(const char* name, Rect& v) {
    Put(name,
        Json::array({FloatValue(v.x), FloatValue(v.y), FloatValue(v.width), FloatValue(v.height)}));
}

void JsonFieldWriter::RefField(const char* name, RefSlot slot) {
    // A handle that resolves to nothing is written as null, without a warning.
    Object* target = detail::ResolveHandle(*slot.handle);
    if (!target) {
        Put(name, nullptr);
        return;
    }
    // Tried before the external table, so a reference between two things written together stays
    // among them and does not lead back to the original.
    if (ctx_.ids) {
        const Object* key = target;
        // A transform is named by its object's id; the reader hands the field the transform.
        if (auto* t = dynamic_cast<Transform*>(target)) key = t->gameObject();
        if (auto it = ctx_.ids->find(key); it != ctx_.ids->end()) {
            // A brace list with one pair that starts with a string becomes an object, here {"ref":
            // 7} for id 7.
            Put(name, Json{{"ref", it->second}});
            return;
        }
    }
    if (ctx_.externalObjects) {
        // The index is that of the entry just added, so the first is 0. Earlier entries are not
        // searched: two fields with one target get two indices.
        ctx_.externalObjects->push_back(target->Handle());
        Put(name, Json{{"$external", ctx_.externalObjects->size() - 1}});
        return;
    }
    Console::LogWarning("'" + ctx_.what + "' field '" + (name ? name : "[]") + "' refers to '" +
                        target->GetName() + "', which is not written with it; written as null");
    Put(name, nullptr);
}

void JsonFieldWriter::AssetField(const char* name, AssetSlot slot) {
    std::shared_ptr<Asset> asset = slot.get(slot.field);
    if (!asset) {
        Put(name, nullptr);
        return;
    }
    // With a table, assets go by index even when they have a path, so reading back yields the same
    // instance without a load.
    if (ctx_.externalAssets) {
        ctx_.externalAssets->push_back(asset);
        Put(name, Json{{"$asset", ctx_.externalAssets->size() - 1}});
        return;
    }
    if (asset->path().empty()) {
        Console::LogWarning("'" + ctx_.what + "' field '" + (name ? name : "[]") +
                            "' holds an asset made in code, which has no path; written as null");
        Put(name, nullptr);
        return;
    }
    Put(name, Json{{"asset", asset->path()}});
}

size_t JsonFieldWriter::BeginArray(const char* name, size_t currentSize) {
    stack_.push_back(&Open(name, Json::array()));
    return currentSize;
}
void JsonFieldWriter::EndArray() {
    stack_.pop_back();
}

bool JsonFieldWriter::BeginObject(const char* name) {
    stack_.push_back(&Open(name, Json::object()));
    return true;
}
void JsonFieldWriter::EndObject() {
    stack_.pop_back();
}

// A target repeats in the list when several fields point at it; handles that resolve to nothing
// are skipped.
void RefCollector::RefField(const char*, RefSlot slot) {
    if (Object* o = detail::ResolveHandle(*slot.handle)) targets.push_back(o);
}

}  // namespace Engine
