// Font::FromMemory: font files from outside, read by FreeType and baked into a glyph atlas.
// Seeds: tools/fuzz/corpus/font (made by make-seed-font.py; the shipped font is too large to
// mutate usefully, but may be given as a second corpus folder).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Console.h"
#include "engine/ui/Font.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Engine::Console::SetEcho(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string why;
    auto font = Engine::Font::FromMemory(std::vector<uint8_t>(data, data + size), &why);
    if (!font) {
        if (why.empty()) __builtin_trap();
        return 0;
    }
    // Every glyph's atlas rectangle lies inside the atlas.
    for (uint32_t cp = 32; cp < 256; ++cp) {
        const Engine::Glyph& g = font->GetGlyph(cp);
        if (g.uv0.x < 0 || g.uv0.y < 0 || g.uv1.x > 1 || g.uv1.y > 1 || g.uv0.x > g.uv1.x ||
            g.uv0.y > g.uv1.y)
            __builtin_trap();
    }
    return 0;
}
