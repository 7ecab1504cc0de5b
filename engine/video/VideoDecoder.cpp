#include "engine/video/VideoDecoder.h"

#include <algorithm>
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

struct VideoDecoder::State {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* scaler = nullptr;
    // libswscale's vector code may write past the end of a row; it writes into this padded
    // picture, which is then copied into the texture row by row.
    uint8_t* rgba[4] = {};
    int rgbaStride[4] = {};
    int stream = -1;
    bool inputEnded = false;  // the demuxer has nothing more; the decoder was told

    ~State() {
        av_freep(&rgba[0]);
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

VideoDecoder::VideoDecoder() = default;
VideoDecoder::~VideoDecoder() = default;

bool VideoDecoder::isOpen() const {
    return state_ != nullptr;
}

void VideoDecoder::Close() {
    state_.reset();
    info_ = {};
    position_ = 0;
}

bool VideoDecoder::Open(const std::string& path, bool decodePictures, std::string* error) {
    Close();
    QuietLibraryLog();
    decodePictures_ = decodePictures;
    auto s = std::make_unique<State>();
    if (int rc = avformat_open_input(&s->format, path.c_str(), nullptr, nullptr); rc < 0) {
        Set(error, "cannot open '" + path + "': " + Describe(rc));
        return false;
    }
    if (int rc = avformat_find_stream_info(s->format, nullptr); rc < 0) {
        Set(error, "cannot read the streams of '" + path + "': " + Describe(rc));
        return false;
    }
    s->stream = av_find_best_stream(s->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (s->stream < 0) {
        Set(error, "'" + path + "' has no video stream");
        return false;
    }
    AVStream* stream = s->format->streams[s->stream];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) {
        Set(error, "'" + path + "': no decoder for its video codec");
        return false;
    }
    VideoInfo info;
    info.codec = codec->name;
    info.width = stream->codecpar->width;
    info.height = stream->codecpar->height;
    if (info.width <= 0 || info.height <= 0 || info.width > kMaxSide || info.height > kMaxSide) {
        Set(error, "'" + path + "': unsupported picture size " + std::to_string(info.width) + "x" +
                       std::to_string(info.height));
        return false;
    }
    AVRational rate = av_guess_frame_rate(s->format, stream, nullptr);
    if (rate.num <= 0 || rate.den <= 0) {
        Set(error, "'" + path + "': no frame rate");
        return false;
    }
    info.frameRate = av_q2d(rate);

    s->codec = avcodec_alloc_context3(codec);
    s->packet = av_packet_alloc();
    s->frame = av_frame_alloc();
    if (!s->codec || !s->packet || !s->frame) {
        Set(error, "out of memory");
        return false;
    }
    if (int rc = avcodec_parameters_to_context(s->codec, stream->codecpar); rc < 0) {
        Set(error, "'" + path + "': " + Describe(rc));
        return false;
    }
    // One decoding thread: the caller paces frames, and frame threading would only add delay.
    s->codec->thread_count = 1;
    if (int rc = avcodec_open2(s->codec, codec, nullptr); rc < 0) {
        Set(error, "'" + path + "': cannot open the decoder: " + Describe(rc));
        return false;
    }

    // Read the container through once: the frame count it really holds, and whether it ends
    // before its own header says it should.
    int64_t packets = 0;
    for (;;) {
        int rc = av_read_frame(s->format, s->packet);
        if (rc == AVERROR_EOF) break;
        if (rc < 0) {
            Set(error, "'" + path + "' is damaged after " + std::to_string(packets) +
                           " frames: " + Describe(rc));
            av_packet_unref(s->packet);
            return false;
        }
        if (s->packet->stream_index == s->stream) {
            if (s->packet->flags & AV_PKT_FLAG_CORRUPT) {
                Set(error,
                    "'" + path + "' is cut short after " + std::to_string(packets) + " frames");
                av_packet_unref(s->packet);
                return false;
            }
            ++packets;
        }
        av_packet_unref(s->packet);
    }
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
    state_ = std::move(s);
    info_ = info;
    if (!Rewind(error)) {
        Close();
        return false;
    }
    return true;
}

bool VideoDecoder::Rewind(std::string* error) {
    if (!state_) {
        Set(error, "no video is open");
        return false;
    }
    position_ = 0;
    state_->inputEnded = false;
    AVStream* stream = state_->format->streams[state_->stream];
    int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    if (int rc = av_seek_frame(state_->format, state_->stream, start, AVSEEK_FLAG_BACKWARD);
        rc < 0) {
        Set(error, "cannot go back to the start: " + Describe(rc));
        return false;
    }
    avcodec_flush_buffers(state_->codec);
    return true;
}

bool VideoDecoder::NextFrame(Texture* target, std::string* error) {
    if (error) error->clear();
    if (!state_) {
        Set(error, "no video is open");
        return false;
    }
    // Both modes stop at the same frame, so that timing and events agree.
    if (position_ >= info_.frameCount) return false;
    if (!decodePictures_) {
        ++position_;
        return true;
    }
    if (!ReceivePicture(target, error)) return false;
    ++position_;
    return true;
}

bool VideoDecoder::ReceivePicture(Texture* target, std::string* error) {
    State& s = *state_;
    for (;;) {
        int rc = avcodec_receive_frame(s.codec, s.frame);
        if (rc == 0) break;
        if (rc == AVERROR_EOF) {
            Set(error, "the video ended after " + std::to_string(position_) + " of " +
                           std::to_string(info_.frameCount) + " frames");
            return false;
        }
        if (rc != AVERROR(EAGAIN)) {
            Set(error,
                "decoding failed at frame " + std::to_string(position_) + ": " + Describe(rc));
            return false;
        }
        if (s.inputEnded) {
            Set(error, "the decoder wants more than the file holds");
            return false;
        }
        rc = av_read_frame(s.format, s.packet);
        if (rc == AVERROR_EOF) {
            s.inputEnded = true;
            avcodec_send_packet(s.codec, nullptr);  // drain the frames it holds back
            continue;
        }
        if (rc < 0) {
            Set(error,
                "reading failed at frame " + std::to_string(position_) + ": " + Describe(rc));
            return false;
        }
        if (s.packet->stream_index == s.stream) rc = avcodec_send_packet(s.codec, s.packet);
        av_packet_unref(s.packet);
        if (rc < 0 && rc != AVERROR(EAGAIN)) {
            Set(error,
                "decoding failed at frame " + std::to_string(position_) + ": " + Describe(rc));
            return false;
        }
    }
    // A stream may change size mid-way; the picture is scaled to the size the header gave.
    const int w = info_.width, h = info_.height;
    s.scaler = sws_getCachedContext(s.scaler, s.frame->width, s.frame->height,
                                    static_cast<AVPixelFormat>(s.frame->format), w, h,
                                    AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!s.scaler) {
        av_frame_unref(s.frame);
        Set(error, "cannot convert the picture format");
        return false;
    }
    if (target) {
        if (!s.rgba[0] && av_image_alloc(s.rgba, s.rgbaStride, w, h + 1, AV_PIX_FMT_RGBA, 64) < 0) {
            av_frame_unref(s.frame);
            Set(error, "out of memory");
            return false;
        }
        sws_scale(s.scaler, s.frame->data, s.frame->linesize, 0, s.frame->height, s.rgba,
                  s.rgbaStride);
        if (target->width() != w || target->height() != h) target->Resize(w, h);
        uint8_t* pixels = target->MutablePixels().data();
        const size_t row = static_cast<size_t>(w) * 4;
        for (int y = 0; y < h; ++y)
            std::memcpy(pixels + y * row, s.rgba[0] + static_cast<size_t>(y) * s.rgbaStride[0],
                        row);
    }
    av_frame_unref(s.frame);
    return true;
}

}  // namespace Engine
