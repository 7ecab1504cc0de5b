/*
 * Walks a WAV file's chunks through a reader callback and reports the first thing that does not
 * add up as a phrase in `error`. The overload for bytes in memory wraps them in such a callback,
 * so both take the same path: outer header, then chunk by chunk, with the format chunk handed to
 * ReadFormat. Sound data is located and measured but not read. No state outlives a call.
 */
#include "engine/audio/WavHeader.h"

#include <algorithm>
#include <cstring>

namespace Engine {
namespace {

// Built byte by byte, low byte first, so neither the host's byte order nor the alignment of `p`
// matters: 0x22 0x56 gives 0x5622, 22050.
uint16_t U16(const unsigned char* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
uint32_t U32(const unsigned char* p) {
    // Each byte is widened before its shift; a top byte of 0x80 or more shifted by 24 as a plain
    // int would reach the sign bit.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The id comes straight from the file and has no terminator, so exactly four bytes are taken and
// unprintable ones become '?' in the message.
std::string ChunkName(const unsigned char* id) {
    std::string name;
    for (int i = 0; i < 4; ++i) name += id[i] >= 0x20 && id[i] < 0x7f ? char(id[i]) : '?';
    return "'" + name + "'";
}

// In these encodings a block is one frame, so its size follows from channels and bits; ADPCM packs
// many samples into a block and is exempt from that arithmetic.
bool Uncompressed(uint16_t encoding) {
    return encoding == WavHeader::kPcm || encoding == WavHeader::kFloat ||
           encoding == WavHeader::kALaw || encoding == WavHeader::kMuLaw;
}

// The format chunk's fields, `size` bytes of it at `p`; empty when they make sense.
std::string ReadFormat(const unsigned char* p, uint32_t size, WavHeader& h) {
    // `size` is what the chunk declares and may be larger than the 40 bytes the caller holds, so
    // nothing at or past offset 40 may be read here.
    if (size < 16) return "its format chunk has " + std::to_string(size) + " bytes, not 16";
    h.encoding = U16(p);
    h.channels = U16(p + 2);
    h.sampleRate = U32(p + 4);
    h.byteRate = U32(p + 8);
    h.blockAlign = U16(p + 12);
    h.bitsPerSample = U16(p + 14);
    if (h.encoding == WavHeader::kExtensible) {
        // The sub-format's first two bytes are the format tag it stands for.
        if (size < 40 || U16(p + 16) < 22)
            return "its extensible format chunk is too short (" + std::to_string(size) + " bytes)";
        h.encoding = U16(p + 24);
        if (h.encoding != WavHeader::kPcm && h.encoding != WavHeader::kFloat)
            return "its extensible format names encoding " + std::to_string(h.encoding) +
                   ", which is not played";
    }
    // Only noted here and reported after the channel and rate checks, so a header wrong in several
    // ways is described by its channels first.
    bool bitsFit = false;
    switch (h.encoding) {
        case WavHeader::kPcm:
            bitsFit = h.bitsPerSample == 8 || h.bitsPerSample == 16 || h.bitsPerSample == 24 ||
                      h.bitsPerSample == 32;
            break;
        case WavHeader::kFloat:
            bitsFit = h.bitsPerSample == 32 || h.bitsPerSample == 64;
            break;
        case WavHeader::kALaw:
        case WavHeader::kMuLaw:
            bitsFit = h.bitsPerSample == 8;
            break;
        case WavHeader::kMsAdpcm:
        case WavHeader::kImaAdpcm:
            bitsFit = h.bitsPerSample == 4;
            break;
        default:
            return "its encoding " + std::to_string(h.encoding) + " is not one that is played";
    }
    if (h.channels < 1 || h.channels > WavHeader::kMaxChannels)
        return "its header gives " + std::to_string(h.channels) + " channels";
    if (h.sampleRate < WavHeader::kMinSampleRate || h.sampleRate > WavHeader::kMaxSampleRate)
        return "its header gives a sample rate of " + std::to_string(h.sampleRate) + " Hz";
    if (!bitsFit)
        return "its header gives " + std::to_string(h.bitsPerSample) +
               " bits a sample for encoding " + std::to_string(h.encoding);
    if (Uncompressed(h.encoding)) {
        // 16-bit stereo gives 2 * 16 / 8 = 4 bytes a frame, and at 22050 Hz the byte rate must
        // then be 88200.
        uint32_t frame = uint32_t(h.channels) * h.bitsPerSample / 8;
        if (h.blockAlign != frame)
            return "its header gives frames of " + std::to_string(h.blockAlign) +
                   " bytes where its channels and bits make " + std::to_string(frame);
        if (uint64_t(h.byteRate) != uint64_t(h.sampleRate) * frame)
            return "its header gives " + std::to_string(h.byteRate) +
                   " bytes a second where its rate and frames make " +
                   std::to_string(uint64_t(h.sampleRate) * frame);
    } else if (h.blockAlign == 0) {
        return "its header gives blocks of 0 bytes";
    }
    return {};
}

}  // namespace

std::optional<WavHeader> WavHeader::Read(uint64_t fileSize, const ReadAt& read,
                                         std::string* error) {
    auto fail = [error](std::string why) -> std::optional<WavHeader> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    unsigned char head[12];
    if (fileSize < sizeof head || read(0, head, sizeof head) != sizeof head)
        return fail("too short for a WAV file (" + std::to_string(fileSize) + " bytes)");
    if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        return fail("not a RIFF/WAVE file");
    // The stored count leaves out the 8 bytes of id and count: 36 means a 44-byte file. The sum is
    // 64-bit, so a count near the 32-bit limit cannot wrap and pass as small.
    const uint64_t riffEnd = 8 + uint64_t(U32(head + 4));
    if (riffEnd < sizeof head) return fail("its RIFF header counts less than itself");
    if (riffEnd > fileSize)
        return fail("cut short: its header counts " + std::to_string(riffEnd) +
                    " bytes, the file has " + std::to_string(fileSize));

    WavHeader h;
    bool haveFormat = false, haveData = false;
    uint64_t pos = sizeof head;
    // Ends once both chunks are found, in either order, so whatever follows them is not examined.
    // Fewer than 8 bytes left cannot hold a chunk header and are ignored.
    while (pos + 8 <= riffEnd && !(haveFormat && haveData)) {
        unsigned char chunk[8];
        if (read(pos, chunk, 8) != 8) return fail("unreadable at byte " + std::to_string(pos));
        const uint32_t size = U32(chunk + 4);
        const uint64_t body = pos + 8, end = body + size;
        if (end > riffEnd)
            return fail("cut short: its " + ChunkName(chunk) + " chunk of " + std::to_string(size) +
                        " bytes from byte " + std::to_string(body) +
                        " runs past the end of the file's " + std::to_string(riffEnd) + " bytes");
        if (!haveFormat && std::memcmp(chunk, "fmt ", 4) == 0) {
            // A plain 16-byte chunk fills only the front and the rest stays zero; a longer one is
            // cut to the 40 bytes ReadFormat may look at.
            unsigned char format[40] = {};
            size_t want = std::min<size_t>(size, sizeof format);
            if (read(body, format, want) != want)
                return fail("unreadable at byte " + std::to_string(body));
            if (std::string why = ReadFormat(format, size, h); !why.empty()) return fail(why);
            haveFormat = true;
        } else if (!haveData && std::memcmp(chunk, "data", 4) == 0) {
            h.dataOffset = body;
            h.dataBytes = size;
            haveData = true;
        }
        // A 5-byte chunk with its body at 20 ends at 25, so the next starts at 26. Other chunks,
        // and repeats of one already taken, are stepped over the same way.
        pos = end + (size & 1);  // chunks start on even bytes
    }
    if (!haveFormat) return fail("it has no format chunk");
    if (!haveData) return fail("it has no sound data chunk");
    // ReadFormat has already matched blockAlign to a frame of at least one byte, so the remainder
    // never divides by zero. Empty sound data passes.
    if (Uncompressed(h.encoding) && h.dataBytes % h.blockAlign != 0)
        return fail("its sound data of " + std::to_string(h.dataBytes) +
                    " bytes is no whole number of " + std::to_string(h.blockAlign) +
                    "-byte frames");
    return h;
}

std::optional<WavHeader> WavHeader::Read(std::span<const unsigned char> file, std::string* error) {
    return Read(
        file.size(),
        [file](uint64_t offset, unsigned char* out, size_t size) -> size_t {
            // Must come before the subtraction below, which would wrap for an offset past the end.
            // A short count is how the caller learns that the bytes ran out.
            if (offset >= file.size()) return 0;
            size_t n = std::min<uint64_t>(size, file.size() - offset);
            std::memcpy(out, file.data() + offset, n);
            return n;
        },
        error);
}

}  // namespace Engine
