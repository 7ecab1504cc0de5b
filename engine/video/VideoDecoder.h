#pragma once
// One video file read with FFmpeg (libavformat demuxes, libavcodec decodes, libswscale turns
// pictures into RGBA). Only the first video stream is used; audio is never decoded. FFmpeg is
// loaded with the first video opened (see IVideoStream.h); when it cannot be, Open fails with
// the reason.
//
// Open reads the container through once to learn the frame count and to find a file that is
// cut short, so that a broken file fails before anything is shown, whether or not pictures
// are decoded later. Frames then come in presentation order, one per NextFrame call; a file
// that ends early or stops decoding fails there with the reason. Not thread-safe: one user.

#include <cstdint>
#include <memory>
#include <string>

namespace Engine {

class IVideoStream;
class Texture;

struct VideoInfo {
    int width = 0;
    int height = 0;
    double frameRate = 0.0;  // frames per second
    int64_t frameCount = 0;
    double length = 0.0;  // seconds: frameCount / frameRate
    std::string codec;    // "h264", ...
};

class VideoDecoder {
public:
    VideoDecoder();
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // False with `error` set when the file is missing, is not a video FFmpeg can decode, or is
    // cut short (fewer frames than its header announces). `decodePictures` false opens the
    // decoder too (so an unsupported codec fails the same way) but NextFrame only counts.
    bool Open(const std::string& path, bool decodePictures, std::string* error);
    bool isOpen() const;
    const VideoInfo& info() const { return info_; }

    // The next frame into `target` (resized to the video's size when it differs). False at the
    // end of the video (`error` empty) or on a decoding failure (`error` set). Without picture
    // decoding it only advances the count and leaves `target` alone (it may be null).
    bool NextFrame(Texture* target, std::string* error);
    // Frames handed out since Open or the last Rewind.
    int64_t position() const { return position_; }
    // Back to the first frame.
    bool Rewind(std::string* error);
    void Close();

private:
    std::unique_ptr<IVideoStream> stream_;
    VideoInfo info_;
    int64_t position_ = 0;
    bool decodePictures_ = true;
};

}  // namespace Engine
