#pragma once
// Writes a buffer as an Ogg Vorbis file (libvorbisenc, quality-based VBR). The stream's serial
// number is fixed, so the same buffer gives the same file.

#include <string>

#include "tools/sfx/Buffer.h"

namespace Sfx {

class OggWriter {
public:
    // `quality` from -0.1 (smallest) to 1.0 (best). False with the reason in `error`.
    static bool Write(const Buffer& buffer, const std::string& path, float quality,
                      std::string* error);
};

}  // namespace Sfx
