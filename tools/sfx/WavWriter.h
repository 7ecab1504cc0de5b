#pragma once
// Writes a buffer as a 16-bit PCM mono WAV file.

#include <string>

#include "tools/sfx/Buffer.h"

namespace Sfx {

class WavWriter {
public:
    // False with the reason in `error` when the file cannot be written.
    static bool Write(const Buffer& buffer, const std::string& path, std::string* error);
};

}  // namespace Sfx
