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

namespace Engine {

class Component;
class GameObject;
class RectTransform;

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

class UIFingerprint {
public:
    // Of every root canvas now.
    static void Capture(UIRecord& out);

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
    explicit UIFingerprint(std::vector<uint32_t>& out)
        : out_(out), at_(out.data()), end_(out.data() + out.size()) {}
    void Node(const GameObject* go);
    void Part(Component* c);  // its enabled flag and reflected fields
    void Rect(const RectTransform* rt);
    std::vector<uint32_t>& out_;
    uint32_t* at_;
    uint32_t* end_;
};

}  // namespace Engine
