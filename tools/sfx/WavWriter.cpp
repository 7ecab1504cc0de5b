/*
 * Builds a complete WAV file in memory, a 44-byte header followed by the samples, and writes it in
 * one go. Errors from opening, writing and closing are caught by a single test at the end.
 */
#include "tools/sfx/WavWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>

namespace Sfx {
namespace {
// Lowest byte first, as RIFF requires: 16 in four bytes is 10 00 00 00 in hex.
void Put(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(char((v >> (8 * i)) & 0xff));
}
}  // namespace

bool WavWriter::Write(const Buffer& buffer, const std::string& path, std::string* error) {
    const auto& samples = buffer.samples();
    const uint32_t data = uint32_t(samples.size() * 2);
    std::string s = "RIFF";
    Put(s, 36 + data, 4);
    s += "WAVEfmt ";
    Put(s, 16, 4);
    Put(s, 1, 2);  // PCM
    Put(s, 1, 2);  // mono
    Put(s, uint32_t(buffer.rate()), 4);
    // Bytes per second, then bytes per sample frame, then bits per sample; all three follow from
    // 16-bit mono and must change together.
    Put(s, uint32_t(buffer.rate() * 2), 4);
    Put(s, 2, 2);
    Put(s, 16, 2);
    s += "data";
    Put(s, data, 4);
    for (float f : samples) {
        // Clamping comes first, as 1.2 would scale to 39320 and wrap round to a negative sample.
        long v = std::lround(std::clamp(f, -1.0f, 1.0f) * 32767.0f);
        Put(s, uint32_t(int16_t(v)) & 0xffff, 2);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(s.data(), std::streamsize(s.size()));
    out.close();
    if (!out) {
        if (error) *error = "could not write " + path;
        return false;
    }
    return true;
}

}  // namespace Sfx
