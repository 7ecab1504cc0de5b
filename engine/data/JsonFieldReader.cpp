/*
 * Fills an object's fields from JSON by answering the calls its Reflect makes on a FieldVisitor.
 * Typed calls go through Lookup, which picks the value from the innermost frame and remembers its
 * pointer token; the method then checks the JSON form and assigns, or Fail throws with a pointer
 * built from the frames. BeginArray and BeginObject push frames, EndArray and EndObject pop them,
 * so the calls must nest. Unknown keys are reported when their object ends, and for the outermost
 * object in Finish.
 */
#include "engine/data/JsonFieldReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/Asset.h"
#include "engine/core/ContentError.h"
#include "engine/core/GameObject.h"
#include "engine/data/AssetDatabase.h"

namespace Engine {
namespace {
// The token comes with its leading slash, so it can be added straight to a pointer: "a/b" gives
// "/a~1b".
std::string EscapedToken(std::string_view name) {
    std::string s;
    JsonPointer::Append(s, name);
    return s;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "#RRGGBB" or "#RRGGBBAA"; false when the text is neither.
bool ParseHexColor(const std::string& s, Color& out) {
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
    // Alpha starts at 1 because the seven-character form never reaches c[3].
    float c[4] = {0, 0, 0, 1};
    for (size_t i = 0; i * 2 + 1 < s.size(); ++i) {
        // Pair i sits at characters 1 + 2i and 2 + 2i. In "#FF8000" the pairs are 255, 128 and 0,
        // so c becomes 1, about 0.502 and 0.
        int hi = HexDigit(s[1 + i * 2]), lo = HexDigit(s[2 + i * 2]);
        if (hi < 0 || lo < 0) return false;
        c[i] = float(hi * 16 + lo) / 255.0f;
    }
    // Assigned only once every digit has parsed, so a bad string leaves the caller's colour as it
    // was.
    out = {c[0], c[1], c[2], c[3]};
    return true;
}

// The object the slot takes: the target itself, or a component of the target's object (an
// object id given where a component is wanted, or a component id where its object is).
Object* Accepted(const RefSlot& slot, Object* target) {
    if (slot.accepts(target)) return target;
    GameObject* go = dynamic_cast<GameObject*>(target);
    if (!go) {
        if (auto* c = dynamic_cast<Component*>(target)) go = c->gameObject();
        if (go && slot.accepts(go)) return go;
    }
    // Components are tried in list order and the first fit wins. A component id can also end up
    // here and yield a sibling component of the same object.
    if (go)
        for (auto& c : go->components())
            if (slot.accepts(c.get())) return c.get();
    return nullptr;
}
}  // namespace

// The root frame has an empty segment because base_ already names its place. The frames point into
// `fields`, and ctx_ copies the context but not the tables it points to, so the JSON and those
// tables must outlive the reader.
JsonFieldReader::JsonFieldReader(const Json& fields, std::string pointer, const Context& context)
    : ctx_(context), base_(std::move(pointer)) {
    frames_.push_back(Frame{&fields, false, 0, {}, {}});
    if (!fields.is_object()) {
        lastSegment_.clear();
        Fail(std::string("expected an object of fields, found ") + DescribeJsonType(fields));
    }
}

// Only the root frame needs checking here, as EndObject has checked the nested ones. Called before
// Reflect is done, it would reject keys whose fields had not been declared yet.
void JsonFieldReader::Finish() {
    CheckUnknownKeys(frames_.front());
}

// Null means there is no value, and the callers then leave the field as it is. In an array the
// name is ignored and each call takes the next element, so elements must be visited in order, one
// call for each.
const Json* JsonFieldReader::Lookup(const char* name) {
    Frame& f = frames_.back();
    if (f.isArray) {
        if (!f.node || f.next >= f.node->size()) return nullptr;
        size_t i = f.next++;
        lastSegment_ = "/" + std::to_string(i);
        return &(*f.node)[i];
    }
    if (!name) return nullptr;
    // Recorded before the search, so an absent field still shows in the list of declared names.
    // Only the pointer is kept, so a name must outlive its frame, as a string literal does.
    f.declared.push_back(name);
    if (!f.node) return nullptr;
    auto it = f.node->find(name);
    if (it == f.node->end()) return nullptr;
    lastSegment_ = EscapedToken(name);
    return &*it;
}

// Frame 0 is skipped because base_ covers it. With base_ "/fields", an open array "/waves" and
// element 2 looked up last, the result is "/fields/waves/2".
std::string JsonFieldReader::Place() const {
    std::string p = base_;
    for (size_t i = 1; i < frames_.size(); ++i) p += frames_[i].segment;
    return p + lastSegment_;
}

// The place is right only while lastSegment_ belongs to the value being checked, so call this
// after a Lookup that found something and before the next Lookup.
void JsonFieldReader::Fail(const std::string& reason) const {
    std::string why = reason;
    if (!ctx_.typeName.empty()) why += " (in " + ctx_.typeName + ")";
    throw ContentError(ctx_.file, Place(), why);
}

// Throws for the first unknown key in file order. The pointer is built from that key and not by
// Place, because lastSegment_ still names a value read earlier.
void JsonFieldReader::CheckUnknownKeys(const Frame& f) const {
    if (!f.node || f.isArray) return;
    for (auto it = f.node->begin(); it != f.node->end(); ++it) {
        const std::string& key = it.key();
        bool known = std::any_of(f.declared.begin(), f.declared.end(),
                                 [&](const char* d) { return key == d; });
        if (known) continue;
        // Called for the innermost frame only, so the pointer is every frame's token.
        std::string p = base_;
        for (size_t i = 1; i < frames_.size(); ++i) p += frames_[i].segment;
        p += EscapedToken(key);
        std::string list;
        for (const char* d : f.declared) list += (list.empty() ? "" : ", ") + std::string(d);
        std::string why = "unknown field '" + key + "'";
        why +=
            list.empty() ? std::string(" (no fields are declared)") : " (declared: " + list + ")";
        if (!ctx_.typeName.empty()) why += " (in " + ctx_.typeName + ")";
        throw ContentError(ctx_.file, p, why);
    }
}

void JsonFieldReader::Field(const char* name, bool& v) {
    const Json* j = Lookup(name);
    if (!j) return;
    if (!j->is_boolean())
        Fail(std::string("expected true or false, found ") + DescribeJsonType(*j));
    v = j->get<bool>();
}

template <class Int>
Int JsonFieldReader::IntegerOf(const Json& j) const {
    using Limits = std::numeric_limits<Int>;
    // True for unsigned values as well, but not for 3.0, which the parser stores as a float.
    if (!j.is_number_integer())
        Fail(std::string("expected an integer, found ") + DescribeJsonType(j));
    // A large unsigned number would wrap in the signed read.
    const bool signedFits = !j.is_number_unsigned() || j.get<uint64_t>() <= uint64_t(Limits::max());
    // For int32_t, 3000000000 is above 2147483647, so signedFits is false and the 0 is never used
    // as a result. -3000000000 is stored signed, is read in full and then fails the lower bound.
    const int64_t wide = signedFits ? j.get<int64_t>() : 0;
    // digits leaves out the sign bit, so the message gets 31 + 1 = 32 or 63 + 1 = 64.
    if (!signedFits || wide < int64_t(Limits::min()) || wide > int64_t(Limits::max()))
        Fail("integer out of range for a " + std::to_string(Limits::digits + 1) + "-bit field");
    return Int(wide);
}

void JsonFieldReader::Field(const char* name, int32_t& v) {
    if (const Json* j = Lookup(name)) v = IntegerOf<int32_t>(*j);
}

void JsonFieldReader::Field(const char* name, int64_t& v) {
    if (const Json* j = Lookup(name)) v = IntegerOf<int64_t>(*j);
}

float JsonFieldReader::FloatOf(const Json& number) const {
    const double d = number.get<double>();
    // Written as a negation so that NaN, for which the comparison is false, fails too. The test is
    // made on the double, before narrowing: 1e39 is refused, while 1e-50 passes and becomes 0.
    if (!(std::fabs(d) <= double(std::numeric_limits<float>::max())))
        Fail("number out of range for a float");
    return float(d);
}

void JsonFieldReader::Field(const char* name, float& v) {
    const Json* j = Lookup(name);
    if (!j) return;
    if (!j->is_number()) Fail(std::string("expected a number, found ") + DescribeJsonType(*j));
    v = FloatOf(*j);
}

void JsonFieldReader::Field(const char* name, double& v) {
    const Json* j = Lookup(name);
    if (!j) return;
    if (!j->is_number()) Fail(std::string("expected a number, found ") + DescribeJsonType(*j));
    v = j->get<double>();
}

void JsonFieldReader::Field(const char* name, std::string& v) {
    const Json* j = Lookup(name);
    if (!j) return;
    if (!j->is_string()) Fail(std::string("expected a string, found ") + DescribeJsonType(*j));
    v = j->get<std::string>();
}

// Checks the length and every element's type before converting the first one. A missing field
// returns false without touching `out`; a wrong length fails, so [1, 2, 3] is refused for a
// Vector2.
template <size_t N>
bool JsonFieldReader::ReadFloats(const char* name, float (&out)[N], const char* what) {
    const Json* j = Lookup(name);
    if (!j) return false;
    bool ok = j->is_array() && j->size() == N;
    for (size_t i = 0; ok && i < N; ++i) ok = (*j)[i].is_number();
    if (!ok) Fail(std::string("expected ") + what + ", found " + DescribeJsonType(*j));
    for (size_t i = 0; i < N; ++i) out[i] = FloatOf((*j)[i]);
    return true;
}

void JsonFieldReader::Field(const char* name, Vector2& v) {
    // Values are read into a local array, so when a later number is out of range v still holds its
    // old value in full.
    float f[2] = {v.x, v.y};
    if (ReadFloats(name, f, "[x, y]")) v = {f[0], f[1]};
}

void JsonFieldReader::Field(const char* name, Vector3& v) {
    float f[3] = {v.x, v.y, v.z};
    if (ReadFloats(name, f, "[x, y, z]")) v = {f[0], f[1], f[2]};
}

void JsonFieldReader::Field(const char* name, Vector4& v) {
    float f[4] = {v.x, v.y, v.z, v.w};
    if (ReadFloats(name, f, "[x, y, z, w]")) v = {f[0], f[1], f[2], f[3]};
}

void JsonFieldReader::Field(const char* name, Rect& v) {
    float f[4] = {v.x, v.y, v.width, v.height};
    if (ReadFloats(name, f, "[x, y, width, height]")) v = {f[0], f[1], f[2], f[3]};
}

void JsonFieldReader::Field(const char* name, Quaternion& v) {
    const Json* j = Lookup(name);
    if (!j) return;
    auto numbers = [](const Json& a, size_t n) {
        if (!a.is_array() || a.size() != n) return false;
        for (auto& e : a)
            if (!e.is_number()) return false;
        return true;
    };
    if (numbers(*j, 4)) {
        v = Quaternion{FloatOf((*j)[0]), FloatOf((*j)[1]), FloatOf((*j)[2]), FloatOf((*j)[3])};
        return;
    }
    // The order of the tests matters: operator[] on a const Json needs the key to exist, so
    // contains comes first. The size test refuses any other key beside "euler".
    if (j->is_object() && j->size() == 1 && j->contains("euler") && numbers((*j)["euler"], 3)) {
        const Json& e = (*j)["euler"];
        v = Quaternion::Euler(FloatOf(e[0]), FloatOf(e[1]), FloatOf(e[2]));
        return;
    }
    Fail(std::string("expected [x, y, z, w] or {\"euler\": [x, y, z]}, found ") +
         DescribeJsonType(*j));
}

void JsonFieldReader::Field(const char* name, Color& v) {
    const Json* j = Lookup(name);
    if (!j) return;
    if (j->is_string()) {
        if (!ParseHexColor(j->get<std::string>(), v))
            Fail("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", found \"" +
                 j->get<std::string>() + "\"");
        return;
    }
    bool ok = j->is_array() && (j->size() == 3 || j->size() == 4);
    for (size_t i = 0; ok && i < j->size(); ++i) ok = (*j)[i].is_number();
    if (!ok)
        Fail(std::string("expected [r, g, b], [r, g, b, a] or \"#RRGGBB\", found ") +
             DescribeJsonType(*j));
    // Three numbers mean an opaque colour, so alpha becomes 1 and does not keep its earlier value.
    v = Color{FloatOf((*j)[0]), FloatOf((*j)[1]), FloatOf((*j)[2]),
              j->size() == 4 ? FloatOf((*j)[3]) : 1.0f};
}

void JsonFieldReader::RefField(const char* name, RefSlot slot) {
    const Json* j = Lookup(name);
    if (!j) return;
    if (j->is_null()) {
        *slot.handle = {};
        return;
    }
    const char* form = "expected {\"ref\": id} or null, found ";
    // Exactly one key is allowed, which also makes begin() valid in the last message below.
    if (!j->is_object() || j->size() != 1) Fail(form + std::string(DescribeJsonType(*j)));
    if (auto it = j->find("ref"); it != j->end()) {
        if (!it->is_number_integer()) Fail("a reference id must be an integer");
        int64_t id = it->get<int64_t>();
        if (!ctx_.ids) Fail("this file holds no objects to refer to");
        auto found = ctx_.ids->find(id);
        if (found == ctx_.ids->end())
            Fail("no object or component with id " + std::to_string(id) + " in this file");
        // The id may name an object while the field wants one of its components, so the handle is
        // taken from what Accepted returns, not from the entry found in ids.
        Object* target = Accepted(slot, found->second);
        if (!target)
            Fail("id " + std::to_string(id) +
                 " names an object without anything of the type this field refers to");
        *slot.handle = target->Handle();
        return;
    }
    // The unsigned test runs before get<size_t>, where -1 would turn into a huge index. Without a
    // table, or with an index past its end, the key is refused like an unknown one.
    if (auto it = j->find("$external"); it != j->end() && ctx_.externalObjects &&
                                        it->is_number_unsigned() &&
                                        it->get<size_t>() < ctx_.externalObjects->size()) {
        *slot.handle = (*ctx_.externalObjects)[it->get<size_t>()];
        return;
    }
    Fail(form + std::string("an object with key '") + j->begin().key() + "'");
}

void JsonFieldReader::AssetField(const char* name, AssetSlot slot) {
    const Json* j = Lookup(name);
    if (!j) return;
    if (j->is_null()) {
        slot.set(slot.field, nullptr);
        return;
    }
    const char* form = "expected {\"asset\": \"path\"} or null, found ";
    if (!j->is_object() || j->size() != 1) Fail(form + std::string(DescribeJsonType(*j)));
    std::shared_ptr<Asset> asset;
    if (auto it = j->find("asset"); it != j->end()) {
        if (!it->is_string()) Fail("an asset path must be a string");
        const std::string path = it->get<std::string>();
        std::string why;
        // The path is checked before Exists and Load receive it, and `why` carries the reason into
        // the message.
        if (!AssetDatabase::IsSafePath(path, &why)) Fail("asset path '" + path + "': " + why);
        if (!AssetDatabase::Exists(path)) Fail("no asset file '" + path + "'");
        asset = AssetDatabase::Load(path);  // a broken asset file names itself
        // The slot does the type check itself: false means the asset is of another kind than the
        // field holds.
        if (!slot.set(slot.field, asset))
            Fail("'" + path + "' is not a " + slot.typeName + ", which this field needs");
    } else if (auto ext = j->find("$asset"); ext != j->end() && ctx_.externalAssets &&
                                             ext->is_number_unsigned() &&
                                             ext->get<size_t>() < ctx_.externalAssets->size()) {
        asset = (*ctx_.externalAssets)[ext->get<size_t>()];
        if (!slot.set(slot.field, asset)) Fail(std::string("not a ") + slot.typeName);
    } else {
        Fail(form + std::string("an object with key '") + j->begin().key() + "'");
    }
    // Reached only after set succeeded, so an asset that was refused is not listed. One used by
    // two fields is listed twice.
    if (asset && ctx_.usedAssets) ctx_.usedAssets->push_back(std::move(asset));
}

size_t JsonFieldReader::BeginArray(const char* name, size_t currentSize) {
    const Json* j = Lookup(name);
    // Saved now because looking up the elements overwrites lastSegment_. For an absent field it
    // would still name an earlier value, so the segment stays empty.
    std::string segment = j ? lastSegment_ : std::string();
    if (j && !j->is_array()) Fail(std::string("expected an array, found ") + DescribeJsonType(*j));
    // A frame is pushed even when the array is absent, so EndArray has one to pop; its null node
    // makes every element Lookup return null. The current size is returned then, which lets the
    // caller keep its elements.
    frames_.push_back(Frame{j, true, 0, std::move(segment), {}});
    return j ? j->size() : currentSize;
}

void JsonFieldReader::EndArray() {
    frames_.pop_back();
}

// Unlike BeginArray, this pushes nothing when the value is absent, so EndObject may follow only a
// true result. The type check comes before the push, or Place would name the segment twice.
bool JsonFieldReader::BeginObject(const char* name) {
    const Json* j = Lookup(name);
    if (!j) return false;
    if (!j->is_object()) Fail(std::string("expected an object, found ") + DescribeJsonType(*j));
    frames_.push_back(Frame{j, false, 0, lastSegment_, {}});
    return true;
}

void JsonFieldReader::EndObject() {
    // Checked before the pop, while frames_ still holds this object's segment for the error
    // pointer.
    CheckUnknownKeys(frames_.back());
    frames_.pop_back();
}

}  // namespace Engine
