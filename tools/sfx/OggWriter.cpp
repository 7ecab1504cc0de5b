/*
 * Encodes a mono sample buffer as Ogg Vorbis in one pass and writes it to disk as it goes. Samples
 * enter the analysis state in chunks, finished blocks become packets, packets gather into pages,
 * and pages go to the file. Each libvorbis state is set up from the one before it, so they are
 * built in order and cleared in reverse.
 */
#include "tools/sfx/OggWriter.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <fstream>

namespace Sfx {

bool OggWriter::Write(const Buffer& buffer, const std::string& path, float quality,
                      std::string* error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        if (error) *error = "could not write " + path;
        return false;
    }
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 1, buffer.rate(), quality) != 0) {
        vorbis_info_clear(&vi);
        if (error) *error = "the Vorbis encoder refused the rate or quality";
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "ENCODER", "billow-sfx");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 0x42696c6c);
    // Pageout gives a page only once enough data has gathered, while flush forces out whatever is
    // waiting. The headers and the end of the stream need the flush.
    auto writePages = [&](bool flush) {
        ogg_page og;
        while (flush ? ogg_stream_flush(&os, &og) : ogg_stream_pageout(&os, &og)) {
            out.write(reinterpret_cast<const char*>(og.header), og.header_len);
            out.write(reinterpret_cast<const char*>(og.body), og.body_len);
        }
    };

    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    writePages(true);  // the audio starts on a page of its own

    const auto& samples = buffer.samples();
    // Must run after each vorbis_analysis_wrote: it takes out every block that is ready. With
    // nullptr the packet goes through the bitrate manager, and flushpacket hands it back.
    auto drain = [&] {
        ogg_packet op;
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                writePages(false);
            }
        }
    };
    // 2500 samples go in as 1024, 1024 and 452.
    constexpr size_t kChunk = 1024;
    for (size_t i = 0; i < samples.size(); i += kChunk) {
        size_t n = std::min(kChunk, samples.size() - i);
        float** in = vorbis_analysis_buffer(&vd, int(n));
        std::copy(samples.begin() + long(i), samples.begin() + long(i + n), in[0]);
        vorbis_analysis_wrote(&vd, int(n));
        drain();
    }
    // A count of zero lets the encoder give up its last blocks and mark the final packet, so one
    // more drain and a flush must follow.
    vorbis_analysis_wrote(&vd, 0);  // end of stream
    drain();
    writePages(true);

    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    // Closing writes out what the stream still holds, so a late failure such as a full disk shows
    // in the test below.
    out.close();
    if (!out) {
        if (error) *error = "could not write " + path;
        return false;
    }
    return true;
}

}  // namespace Sfx
