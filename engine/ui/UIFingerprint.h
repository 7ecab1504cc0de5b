#pragma once
// A record of everything the user interface's layout, drawing and pointer hits read: the
// screen, the root canvases, and for every active element its transform's version, its
// rectangle and the reflected settings of its parts (graphics, groups, masks, layout). Two
// equal records mean an unchanged screen, so the frame can reuse what it worked out before.
//
// Components expose their settings as public fields, with no setter to flag a change, so the
// record reads them: a few thousand words for a screen of 200 elements, written and compared
// in a few microseconds, against the tens that laying the screen out and emitting it cost.
// The words are the values themselves, not a hash of them, so equal records never hide a
// change.

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/core/Object.h"

namespace Engine {

class Canvas;
class Component;
class GameObject;
class RectTransform;
class UINode;

// The words of one record. The buffer only grows, so that capturing the same screen again
// writes into memory that is already there.
struct UIRecord {
    std::vector<uint32_t> words;
    size_t size = 0;
    bool operator==(const UIRecord& o) const {
        return size == o.size && std::memcmp(words.data(), o.words.data(), size * 4) == 0;
    }
    void swap(UIRecord& o) {
        words.swap(o.words);
        std::swap(size, o.size);
    }
};

// The user-interface parts of the objects one walk of a canvas met, by their place in the
// walk: a canvas that did not change is walked in the same order, and this spares the lookup
// of each object's parts. Kept per canvas, so that walking one canvas and not another leaves
// the other's memo as it was.
struct UIPartsMemo {
    struct Entry {
        const GameObject* go;
        ObjectHandle handle;
        const UINode* node;
    };
    std::vector<Entry> entries;
    uint64_t epoch = ~uint64_t(0);
    size_t next = 0;
};

class UIFingerprint {
public:
    // Of one root canvas now (and of what all canvases share: the screen, the parts made).
    static void Capture(Canvas* root, UIPartsMemo& memo, UIRecord& out);

    // Words are written through a cursor into room made beforehand (Room): one store each.
    void Mix(uint64_t v) {
        Mix32(uint32_t(v));
        Mix32(uint32_t(v >> 32));
    }
    void Mix32(uint32_t v) { *at_++ = v; }
    void MixFloat(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        Mix32(bits);
    }
    // Makes room for at least `words` more.
    void Room(size_t words);

private:
    UIFingerprint(std::vector<uint32_t>& out, UIPartsMemo& memo)
        : out_(out), memo_(memo), at_(out.data()), end_(out.data() + out.size()) {}
    const UINode& PartsOf(const GameObject* go);
    void Node(const GameObject* go);
    void Part(Component* c);  // its enabled flag and reflected fields
    void Rect(const RectTransform* rt);
    std::vector<uint32_t>& out_;
    UIPartsMemo& memo_;
    uint32_t* at_;
    uint32_t* end_;
};

}  // namespace Engine
