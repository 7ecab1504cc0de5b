#pragma once
// A video file read with FFmpeg (libavformat demuxes, libavcodec decodes, libswscale turns
// pictures into RGBA), inside the decoding module. Only the first video stream is used; audio is
// never decoded.

#include <cstdint>
#include <string>

#include "engine/video/IVideoStream.h"
#include "engine/video/VideoDecoder.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace Engine {

class FfmpegVideoStream final : public IVideoStream {
public:
    FfmpegVideoStream() = default;
    ~FfmpegVideoStream() override;
    FfmpegVideoStream(const FfmpegVideoStream&) = delete;
    FfmpegVideoStream& operator=(const FfmpegVideoStream&) = delete;

    bool Open(const std::string& path, VideoInfo* info, std::string* error) override;
    bool Rewind(std::string* error) override;
    bool ReceivePicture(Texture* target, int64_t position, std::string* error) override;

private:
    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    SwsContext* scaler_ = nullptr;
    // libswscale's vector code may write past the end of a row; it writes into this padded
    // picture, which is then copied into the texture row by row.
    uint8_t* rgba_[4] = {};
    int rgbaStride_[4] = {};
    int stream_ = -1;
    bool inputEnded_ = false;  // the demuxer has nothing more; the decoder was told
    VideoInfo info_;
};

}  // namespace Engine
