#pragma once
// The header of a WAV file, read and checked against the file's size before SDL's loader
// decodes it. That loader plays a file cut short, or one whose header was changed, without a
// word (it takes whatever sound data is there); this check names what is wrong instead.
//
// A file passes when it is a RIFF/WAVE file whose RIFF chunk fits in the file (bytes after it
// are allowed), whose chunks each fit in the RIFF chunk, with a format chunk of an encoding SDL
// decodes (PCM, IEEE float, A-law, mu-law, MS and IMA ADPCM, or an extensible header naming PCM
// or float) whose fields agree with each other, and a data chunk of whole frames.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace Engine {

class WavHeader {
public:
    // Up to `size` bytes of the file from `offset` into `out`; the count read.
    using ReadAt = std::function<size_t(uint64_t offset, unsigned char* out, size_t size)>;

    // The header of a file of `fileSize` bytes read through `read`, or nullopt with what is
    // wrong with the file in `error`.
    static std::optional<WavHeader> Read(uint64_t fileSize, const ReadAt& read, std::string* error);
    static std::optional<WavHeader> Read(std::span<const unsigned char> file, std::string* error);

    // The format tag; for an extensible header, that of its sub-format.
    uint16_t encoding = 0;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint32_t byteRate = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    // Where the sound data lies in the file.
    uint64_t dataOffset = 0;
    uint64_t dataBytes = 0;

    static constexpr uint16_t kPcm = 1, kMsAdpcm = 2, kFloat = 3, kALaw = 6, kMuLaw = 7,
                              kImaAdpcm = 0x11, kExtensible = 0xFFFE;
    static constexpr uint16_t kMaxChannels = 8;
    static constexpr uint32_t kMinSampleRate = 1000, kMaxSampleRate = 384000;
};

}  // namespace Engine
