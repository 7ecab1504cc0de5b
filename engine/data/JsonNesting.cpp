/*
 * Counts open brackets in one pass over JSON text, stepping over strings, and stops at the first
 * one past the limit.
 */
#include "engine/data/JsonNesting.h"

namespace Engine {

size_t JsonNesting::FirstTooDeep(std::string_view text, size_t limit) {
    size_t depth = 0;
    bool inString = false, escaped = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With limit 2, "[[[" returns 2, the offset of the third bracket.
            if (++depth > limit) return i;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // A stray closer at depth 0 is ignored, or the unsigned count would wrap.
            --depth;
        }
    }
    return std::string_view::npos;
}

}  // namespace Engine
