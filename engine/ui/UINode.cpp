/*
 * Caches the pointers to each object's user-interface components, keyed by the object's address.
 * Of looks an entry up and rebuilds it when Valid finds that the global epoch has moved or that
 * the address now belongs to another object. The epoch moves with each UIPartStamp made or
 * destroyed, so one change anywhere makes all entries stale, and each is rebuilt when next asked
 * for.
 */
#include "engine/ui/UINode.h"

#include <unordered_map>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace Engine {

struct UINodeCache {
    std::unordered_map<const GameObject*, UINode> nodes;
    size_t lookupsSincePrune = 0;
    uint64_t epoch = 0;
};

namespace {
UINodeCache& Cache() {
    static UINodeCache cache;
    return cache;
}

}  // namespace

UIPartStamp::UIPartStamp() {
    UINode::Touch();
}
UIPartStamp::UIPartStamp(const UIPartStamp&) {
    UINode::Touch();
}
UIPartStamp::~UIPartStamp() {
    UINode::Touch();
}

uint64_t UINode::Epoch() {
    return Cache().epoch;
}
void UINode::Touch() {
    ++Cache().epoch;
}

bool UINode::Valid(const GameObject* go) const {
    return epoch_ == Cache().epoch && self_.Get() == go;
}

// The first component of each kind wins, while graphics are all kept in order and `text` is the
// first Text among them. Everything is reset beforehand because a stale entry still holds its old
// pointers.
void UINode::Build(const GameObject* go) {
    *this = {};
    self_ = const_cast<GameObject*>(go);
    epoch_ = Cache().epoch;
    for (const auto& c : go->components()) {
        Component* p = c.get();
        if (p->IsDestroying()) continue;
        if (!rect)
            if (auto* r = dynamic_cast<RectTransform*>(p)) {
                rect = r;
                continue;
            }
        if (auto* g = dynamic_cast<Graphic*>(p)) {
            graphics.push_back(g);
            if (!text) text = dynamic_cast<Text*>(g);
            continue;
        }
        if (!canvas)
            if (auto* x = dynamic_cast<Canvas*>(p)) {
                canvas = x;
                continue;
            }
        if (!group)
            if (auto* x = dynamic_cast<CanvasGroup*>(p)) {
                group = x;
                continue;
            }
        if (!mask)
            if (auto* x = dynamic_cast<RectMask2D*>(p)) {
                mask = x;
                continue;
            }
        if (!layout)
            if (auto* x = dynamic_cast<LayoutGroup*>(p)) {
                layout = x;
                continue;
            }
        if (!element)
            if (auto* x = dynamic_cast<LayoutElement*>(p)) element = x;
    }
}

const UINode& UINode::Of(const GameObject* go) {
    static const UINode empty;
    if (!go) return empty;
    UINodeCache& cache = Cache();
    // Entries of destroyed objects are dropped now and then; a stale one is never used (its
    // handle no longer resolves), it only takes room.
    if (++cache.lookupsSincePrune > 100000) {
        cache.lookupsSincePrune = 0;
        std::erase_if(cache.nodes, [](const auto& kv) { return !kv.second.self_.Get(); });
    }
    // References to map entries survive a rehash, so a returned node stays in place while others
    // are added. Pruning runs before this line and cannot remove the entry being returned.
    UINode& node = cache.nodes[go];
    if (!node.Valid(go)) node.Build(go);
    return node;
}

void UINode::Clear() {
    Cache().nodes.clear();
    // The epoch goes on instead of back to zero, so a memo that compares epochs finds that its
    // node pointers are out of date.
    ++Cache().epoch;
    Cache().lookupsSincePrune = 0;
}

}  // namespace Engine
