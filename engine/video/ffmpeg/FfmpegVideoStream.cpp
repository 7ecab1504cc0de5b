/*
 * Reads one video file through FFmpeg and turns its pictures into RGBA pixels of a fixed size.
 * Open checks the file and counts its packets by reading to the end, which leaves the demuxer
 * there, so Rewind has to come before the first ReceivePicture. ReceivePicture then moves packets
 * from the container to the decoder until a picture comes out, scales it and copies it into the
 * texture. The FFmpeg objects are shared by these calls and are released in the destructor.
 */
#include "engine/video/ffmpeg/FfmpegVideoStream.h"

#include <cstring>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "engine/render/Texture.h"

namespace Engine {

namespace {

// Larger pictures are refused: no creative needs them, and a forged header must not make us
// allocate gigabytes.
constexpr int kMaxSide = 4096;

std::string Describe(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// FFmpeg's own lines would repeat, in its words, what Open and NextFrame report once.
void QuietLibraryLog() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_FATAL); });
}

void Set(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

}  // namespace

// Open returns from its failures without freeing what it made, and this releases it. The FFmpeg
// calls here accept null, so a stream that got only half-way through Open goes the same way.
FfmpegVideoStream::~FfmpegVideoStream() {
    av_freep(&rgba_[0]);
    sws_freeContext(scaler_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
    avformat_close_input(&format_);
}

bool FfmpegVideoStream::Open(const std::string& path, VideoInfo* out, std::string* error) {
    QuietLibraryLog();
    if (int rc = avformat_open_input(&format_, path.c_str(), nullptr, nullptr); rc < 0) {
        Set(error, "cannot open '" + path + "': " + Describe(rc));
        return false;
    }
    if (int rc = avformat_find_stream_info(format_, nullptr); rc < 0) {
        Set(error, "cannot read the streams of '" + path + "': " + Describe(rc));
        return false;
    }
    stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream_ < 0) {
        Set(error, "'" + path + "' has no video stream");
        return false;
    }
    AVStream* stream = format_->streams[stream_];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) {
        Set(error, "'" + path + "': no decoder for its video codec");
        return false;
    }
    VideoInfo info;
    info.codec = codec->name;
    info.width = stream->codecpar->width;
    info.height = stream->codecpar->height;
    // Checked before any picture memory is allocated. At the limit an RGBA picture takes 4096 ×
    // 4096 × 4 bytes, 64 MiB.
    if (info.width <= 0 || info.height <= 0 || info.width > kMaxSide || info.height > kMaxSide) {
        Set(error, "'" + path + "': unsupported picture size " + std::to_string(info.width) + "x" +
                       std::to_string(info.height));
        return false;
    }
    AVRational rate = av_guess_frame_rate(format_, stream, nullptr);
    // The rate is a fraction, such as 30000/1001 for about 29.97. Both parts must be positive,
    // because the length is later divided by this rate.
    if (rate.num <= 0 || rate.den <= 0) {
        Set(error, "'" + path + "': no frame rate");
        return false;
    }
    info.frameRate = av_q2d(rate);

    codec_ = avcodec_alloc_context3(codec);
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    if (!codec_ || !packet_ || !frame_) {
        Set(error, "out of memory");
        return false;
    }
    // Hands the decoder what the container knows about the stream, such as its size and codec
    // setup data. It has to happen before avcodec_open2, which reads it.
    if (int rc = avcodec_parameters_to_context(codec_, stream->codecpar); rc < 0) {
        Set(error, "'" + path + "': " + Describe(rc));
        return false;
    }
    // One decoding thread: the caller paces frames, and frame threading would only add delay.
    codec_->thread_count = 1;
    if (int rc = avcodec_open2(codec_, codec, nullptr); rc < 0) {
        Set(error, "'" + path + "': cannot open the decoder: " + Describe(rc));
        return false;
    }

    // Read the container through once: the frame count it really holds, and whether it ends
    // before its own header says it should.
    int64_t packets = 0;
    // Packets are only counted here, not decoded, and each packet of the chosen stream counts as
    // one frame. Packets of other streams, such as audio, are dropped.
    for (;;) {
        int rc = av_read_frame(format_, packet_);
        if (rc == AVERROR_EOF) break;
        if (rc < 0) {
            Set(error, "'" + path + "' is damaged after " + std::to_string(packets) +
                           " frames: " + Describe(rc));
            av_packet_unref(packet_);
            return false;
        }
        if (packet_->stream_index == stream_) {
            if (packet_->flags & AV_PKT_FLAG_CORRUPT) {
                Set(error,
                    "'" + path + "' is cut short after " + std::to_string(packets) + " frames");
                av_packet_unref(packet_);
                return false;
            }
            ++packets;
        }
        av_packet_unref(packet_);
    }
    // nb_frames is 0 when the container does not state a count, and then this test is skipped. A
    // header that says 300 with 280 packets found fails; more packets than announced pass.
    if (stream->nb_frames > 0 && packets < stream->nb_frames) {
        Set(error, "'" + path + "' is cut short: " + std::to_string(packets) + " of " +
                       std::to_string(stream->nb_frames) + " frames");
        return false;
    }
    if (packets == 0) {
        Set(error, "'" + path + "' holds no video frames");
        return false;
    }
    info.frameCount = packets;
    info.length = static_cast<double>(packets) / info.frameRate;
    info_ = info;
    *out = info;
    return true;
}

// Also makes the decoder usable again after it was drained: once it has been told the input ended,
// it takes no packets until it is flushed. The flush follows the seek and drops pictures held from
// the old position.
bool FfmpegVideoStream::Rewind(std::string* error) {
    inputEnded_ = false;
    AVStream* stream = format_->streams[stream_];
    int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    if (int rc = av_seek_frame(format_, stream_, start, AVSEEK_FLAG_BACKWARD); rc < 0) {
        Set(error, "cannot go back to the start: " + Describe(rc));
        return false;
    }
    avcodec_flush_buffers(codec_);
    return true;
}

// The decoder is asked for a picture first and is fed only when it answers EAGAIN. One packet need
// not give one picture at once: the decoder may hold several back to put them in presentation
// order.
bool FfmpegVideoStream::ReceivePicture(Texture* target, int64_t position, std::string* error) {
    for (;;) {
        int rc = avcodec_receive_frame(codec_, frame_);
        if (rc == 0) break;
        if (rc == AVERROR_EOF) {
            Set(error, "the video ended after " + std::to_string(position) + " of " +
                           std::to_string(info_.frameCount) + " frames");
            return false;
        }
        if (rc != AVERROR(EAGAIN)) {
            Set(error,
                "decoding failed at frame " + std::to_string(position) + ": " + Describe(rc));
            return false;
        }
        // Once the input has ended there is nothing left to feed, so a decoder still asking for
        // more would keep this loop going forever.
        if (inputEnded_) {
            Set(error, "the decoder wants more than the file holds");
            return false;
        }
        rc = av_read_frame(format_, packet_);
        if (rc == AVERROR_EOF) {
            inputEnded_ = true;
            avcodec_send_packet(codec_, nullptr);  // drain the frames it holds back
            continue;
        }
        if (rc < 0) {
            Set(error, "reading failed at frame " + std::to_string(position) + ": " + Describe(rc));
            return false;
        }
        // For a packet of another stream rc keeps the success value of the read, so the check
        // below lets it pass. The decoder holds its own reference to what it accepts, so the
        // packet can be released right away.
        if (packet_->stream_index == stream_) rc = avcodec_send_packet(codec_, packet_);
        av_packet_unref(packet_);
        if (rc < 0 && rc != AVERROR(EAGAIN)) {
            Set(error,
                "decoding failed at frame " + std::to_string(position) + ": " + Describe(rc));
            return false;
        }
    }
    // A stream may change size mid-way; the picture is scaled to the size the header gave.
    const int w = info_.width, h = info_.height;
    // The scaler is reused while the picture's size and format stay the same and is rebuilt when
    // they change. It is made even without a target, so a format that cannot be converted fails
    // either way.
    scaler_ = sws_getCachedContext(scaler_, frame_->width, frame_->height,
                                   static_cast<AVPixelFormat>(frame_->format), w, h,
                                   AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler_) {
        av_frame_unref(frame_);
        Set(error, "cannot convert the picture format");
        return false;
    }
    if (target) {
        // Allocated with the first picture that has a target and then kept, since w and h stay as
        // Open found them.
        if (!rgba_[0] && av_image_alloc(rgba_, rgbaStride_, w, h + 1, AV_PIX_FMT_RGBA, 64) < 0) {
            av_frame_unref(frame_);
            Set(error, "out of memory");
            return false;
        }
        sws_scale(scaler_, frame_->data, frame_->linesize, 0, frame_->height, rgba_, rgbaStride_);
        if (target->width() != w || target->height() != h) target->Resize(w, h);
        uint8_t* pixels = target->MutablePixels().data();
        const size_t row = static_cast<size_t>(w) * 4;
        // Rows are copied one at a time because the scaled buffer pads each row to a multiple of
        // 64 bytes, while the texture's rows are packed. At width 100 a row holds 400 bytes but
        // starts 448 after the one before.
        for (int y = 0; y < h; ++y)
            std::memcpy(pixels + y * row, rgba_[0] + static_cast<size_t>(y) * rgbaStride_[0], row);
    }
    av_frame_unref(frame_);
    return true;
}

}  // namespace Engine

// The module's one entry point, found by name when the module is loaded.
extern "C" __attribute__((visibility("default"))) Engine::IVideoStream* BillowCreateVideoStream() {
    // The caller owns the stream; VideoDecoder puts it in a unique_ptr.
    return new Engine::FfmpegVideoStream();
}
