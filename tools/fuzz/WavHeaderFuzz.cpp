// libFuzzer harness for the WAV header check in front of SDL's loader: an accepted file's sound
// data lies inside it, in whole frames of a format that makes sense.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/audio/WavHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using Engine::WavHeader;
    std::string error;
    auto h = WavHeader::Read({data, size}, &error);
    if (!h) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    if (h->dataOffset + h->dataBytes > size || h->dataOffset < 20) __builtin_trap();
    if (h->channels < 1 || h->channels > WavHeader::kMaxChannels || h->blockAlign == 0)
        __builtin_trap();
    if (h->sampleRate < WavHeader::kMinSampleRate || h->sampleRate > WavHeader::kMaxSampleRate)
        __builtin_trap();
    bool uncompressed = h->encoding == WavHeader::kPcm || h->encoding == WavHeader::kFloat ||
                        h->encoding == WavHeader::kALaw || h->encoding == WavHeader::kMuLaw;
    if (uncompressed && h->dataBytes % h->blockAlign != 0) __builtin_trap();
    return 0;
}
