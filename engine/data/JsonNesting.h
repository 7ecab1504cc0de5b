#pragma once
// How deeply arrays and objects nest in JSON text, found by a scan that does not parse it.
// The JSON library parses any depth, but copies, comparisons, printing and merge patches of a
// parsed value recurse once per level: a few hundred kilobytes of "[[[[…" overflow the stack.
// Readers of outside data check the text first and refuse what nests deeper than they read.

#include <cstddef>
#include <string_view>

namespace Engine {

class JsonNesting {
public:
    // Far deeper than any document we read (content files nest about 15 levels).
    static constexpr size_t kLimit = 128;

    // The offset of the first bracket that opens level `limit + 1`, or npos when there is
    // none. Brackets inside strings do not count; malformed text is scanned all the same (the
    // parser refuses it later).
    static size_t FirstTooDeep(std::string_view text, size_t limit = kLimit);
    static bool Within(std::string_view text, size_t limit = kLimit) {
        return FirstTooDeep(text, limit) == std::string_view::npos;
    }
};

}  // namespace Engine
