// Texture::Decode, the one door through which PNG and JPEG bytes from outside become pixels.
// Seeds: tools/fuzz/corpus/image.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/Console.h"
#include "engine/render/Texture.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Engine::Console::SetEcho(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string why;
    auto texture = Engine::Texture::Decode(data, size, &why);
    if (!texture) {
        if (why.empty()) __builtin_trap();  // every refusal says why
        return 0;
    }
    const size_t w = size_t(texture->width()), h = size_t(texture->height());
    if (w == 0 || h == 0 || texture->pixels().size() != w * h * 4) __builtin_trap();
    // Every pixel was written: reading them all lets the sanitizers see uninitialised memory.
    unsigned sum = 0;
    for (uint8_t v : texture->pixels()) sum += v;
    return sum == 0xFFFFFFFFu;
}
