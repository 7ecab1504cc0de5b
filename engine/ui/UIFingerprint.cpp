/*
 * Writes the state of one canvas tree as a flat run of 32-bit words, so that two captures can be
 * compared byte for byte. Capture writes the screen size, the epoch and the root, then Node goes
 * down the tree depth first, adding each active element's rectangle and parts; HashVisitor turns a
 * part's reflected fields into words. Mix32 stores through a bare cursor with no bounds check, so
 * Room has to be called ahead of the writes. PartsOf steps through the memo in the same order as
 * the walk.
 */
#include "engine/ui/UIFingerprint.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/core/Asset.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UINode.h"

namespace Engine {
namespace {
// Room made before each element and each part: more than any element or part of this engine
// writes besides its strings and arrays, which make room of their own.
constexpr size_t kPerNode = 64;
constexpr size_t kPerPart = 256;

// Writes every reflected field into the record (a writing visitor: nothing is changed).
class HashVisitor final : public FieldVisitor {
public:
    explicit HashVisitor(UIFingerprint& f) : f_(f) {}
    bool IsReading() const override { return false; }
    void Field(const char*, bool& v) override { f_.Mix32(v ? 1 : 2); }
    void Field(const char*, int32_t& v) override { f_.Mix32(uint32_t(v)); }
    void Field(const char*, int64_t& v) override { f_.Mix(uint64_t(v)); }
    void Field(const char*, float& v) override { f_.MixFloat(v); }
    void Field(const char*, double& v) override {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        f_.Mix(bits);
    }
    void Field(const char*, std::string& v) override {
        f_.Room(v.size() / 4 + 8);
        // The length goes first, so the zero padding of the last word cannot make two different
        // strings look alike. A string of 5 bytes writes 2 words of length and 2 of text, within
        // the 9 reserved.
        f_.Mix(v.size());
        for (size_t i = 0; i < v.size(); i += 4) {
            uint32_t w = 0;
            std::memcpy(&w, v.data() + i, std::min<size_t>(4, v.size() - i));
            f_.Mix32(w);
        }
    }
    void Field(const char*, Vector2& v) override { Floats(&v.x, 2); }
    void Field(const char*, Vector3& v) override { Floats(&v.x, 3); }
    void Field(const char*, Vector4& v) override { Floats(&v.x, 4); }
    void Field(const char*, Quaternion& v) override { Floats(&v.x, 4); }
    void Field(const char*, Color& v) override { Floats(&v.r, 4); }
    void Field(const char*, Engine::Rect& v) override { Floats(&v.x, 4); }
    void RefField(const char*, RefSlot slot) override {
        f_.Mix(uint64_t(slot.handle->index) << 32 | slot.handle->generation);
    }
    // The field's pointer and control block as they are: equal bytes, the same asset (and no
    // reference count is touched, as a copy of the pointer would).
    void AssetField(const char*, AssetSlot slot) override {
        uint32_t words[sizeof(std::shared_ptr<Asset>) / 4];
        std::memcpy(words, slot.field, sizeof words);
        for (uint32_t w : words) f_.Mix32(w);
    }
    size_t BeginArray(const char*, size_t n) override {
        f_.Room(kPerPart);
        f_.Mix(n);
        return n;
    }
    void EndArray() override {}
    bool BeginObject(const char*) override { return true; }
    void EndObject() override {}

private:
    void Floats(const float* p, int n) {
        for (int i = 0; i < n; ++i) f_.MixFloat(p[i]);
    }
    UIFingerprint& f_;
};
}  // namespace

void UIFingerprint::Capture(Canvas* root, UIPartsMemo& memo, UIRecord& out) {
    // Entries point at nodes whose parts were found at an earlier epoch, so they are dropped once
    // the epoch has moved.
    if (memo.epoch != UINode::Epoch()) memo.entries.clear();
    memo.epoch = UINode::Epoch();
    memo.next = 0;
    UIFingerprint f(out.words, memo);
    f.Room(kPerNode);
    f.Mix(uint64_t(Screen::width()) << 32 | uint32_t(Screen::height()));
    f.Mix(UINode::Epoch());  // a part made or destroyed anywhere
    f.Mix(reinterpret_cast<uintptr_t>(root));
    // The root's place may come from objects above the tree.
    f.Mix(root->transform()->version());
    f.Node(root->gameObject());
    // The buffer may be longer than what was written; the size marks where this capture ends.
    out.size = size_t(f.at_ - out.words.data());
}

const UINode& UIFingerprint::PartsOf(const GameObject* go) {
    UIPartsMemo& m = memo_;
    const size_t i = m.next++;
    const ObjectHandle handle = go->Handle();
    // The handle is compared as well as the address, since a new object may be allocated where an
    // old one was. A mismatch, say after siblings changed places, costs one lookup and refreshes
    // this slot.
    if (i < m.entries.size()) {
        const UIPartsMemo::Entry& e = m.entries[i];
        if (e.go == go && e.handle == handle) return *e.node;
    }
    const UINode& node = UINode::Of(go);
    if (i >= m.entries.size()) m.entries.resize(i + 1);
    m.entries[i] = {go, handle, &node};
    return node;
}

void UIFingerprint::Room(size_t words) {
    if (size_t(end_ - at_) >= words) return;
    // Growing may move the buffer, so the cursor is kept as an offset and rebuilt afterwards. A
    // first call for 64 words on an empty buffer gives max(0, 0 + 64 + 1024) = 1088.
    const size_t used = size_t(at_ - out_.data());
    out_.resize(std::max(out_.size() * 2, used + words + 1024));
    at_ = out_.data() + used;
    end_ = out_.data() + out_.size();
}

void UIFingerprint::Node(const GameObject* go) {
    Room(kPerNode);
    Mix(reinterpret_cast<uintptr_t>(go));
    if (!go->activeInHierarchy() || go->IsDestroying()) {
        // An inactive or dying element is just its address and a zero. Its children are not
        // walked, so changes to them leave the record equal.
        Mix(0);
        return;
    }
    Mix32(go->transform()->localVersion());
    const UINode& node = PartsOf(go);
    if (node.rect) Rect(node.rect);
    for (Component* c : {static_cast<Component*>(node.canvas), static_cast<Component*>(node.group),
                         static_cast<Component*>(node.mask), static_cast<Component*>(node.layout),
                         static_cast<Component*>(node.element)})
        if (c) Part(c);
    for (Graphic* g : node.graphics) {
        Part(g);
        // Set by controls at run time, not reflected.
        MixFloat(g->tint.r), MixFloat(g->tint.g), MixFloat(g->tint.b), MixFloat(g->tint.a);
        Mix32(g->raycastTarget);
    }
    // Without the count, the flat words would not show where one element's children end and its
    // next sibling begins.
    Mix32(uint32_t(go->children().size()));
    for (auto& child : go->children()) Node(child.get());
}

void UIFingerprint::Part(Component* c) {
    Room(kPerPart);
    Mix(reinterpret_cast<uintptr_t>(c));
    // Enabled gives 2 and disabled 0; the low bit is added while the part is being destroyed, so
    // enabled and dying is 3.
    Mix32(uint32_t(c->enabled()) << 1 | uint32_t(c->IsDestroying()));
    HashVisitor v(*this);
    c->Reflect(v);
}

void UIFingerprint::Rect(const RectTransform* rt) {
    for (Vector2 v :
         {rt->anchorMin, rt->anchorMax, rt->pivot, rt->sizeDelta, rt->anchored_, rt->lastRef_}) {
        MixFloat(v.x);
        MixFloat(v.y);
    }
    Mix32(rt->written_.has_value());
}

}  // namespace Engine
