#pragma once
// One video file as the decoding module reads it: what VideoDecoder asks of FFmpeg. The module
// (engine/video/ffmpeg/, built as libengine_video_ffmpeg.so beside libengine_video.so) is loaded
// with the first video opened, so a run that plays none never maps FFmpeg's libraries; it makes
// its streams through the C function named by kCreateSymbol.

#include <cstdint>
#include <string>

namespace Engine {

class Texture;
struct VideoInfo;

class IVideoStream {
public:
    using CreateFunction = IVideoStream* (*)();
    static constexpr const char* kCreateSymbol = "BillowCreateVideoStream";

    virtual ~IVideoStream() = default;
    // Opens the file and reads it through once (see VideoDecoder::Open); `info` on success.
    virtual bool Open(const std::string& path, VideoInfo* info, std::string* error) = 0;
    // Back to the first frame.
    virtual bool Rewind(std::string* error) = 0;
    // Decodes the next picture into `target` (resized when it differs; null decodes only).
    // `position` is the frame about to be handed out, for the messages.
    virtual bool ReceivePicture(Texture* target, int64_t position, std::string* error) = 0;
};

}  // namespace Engine
