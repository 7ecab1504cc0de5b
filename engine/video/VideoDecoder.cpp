#include "engine/video/VideoDecoder.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>

#include "engine/video/IVideoStream.h"

namespace Engine {

namespace {

void Set(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// The decoding module, loaded once, from the folder this library was loaded from. FFmpeg and
// the libraries it needs (well over a hundred, some 14 MB of a process's resident memory just
// for being mapped) come in with it, at the first video rather than at start-up.
struct Module {
    IVideoStream::CreateFunction create = nullptr;
    std::string problem;
};

const Module& LoadModule() {
    static Module module;
    static std::once_flag once;
    std::call_once(once, [] {
        Dl_info self{};
        if (!dladdr(reinterpret_cast<const void*>(&LoadModule), &self) || !self.dli_fname) {
            module.problem = "cannot tell where the video library was loaded from";
            return;
        }
        const std::string path =
            (std::filesystem::path(self.dli_fname).parent_path() / "libengine_video_ffmpeg.so")
                .string();
        // Kept for the process: FFmpeg's libraries are not made to be unloaded.
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            module.problem = "cannot load the video decoder " + path + ": " + (why ? why : "?");
            return;
        }
        module.create = reinterpret_cast<IVideoStream::CreateFunction>(
            dlsym(handle, IVideoStream::kCreateSymbol));
        if (!module.create) module.problem = path + " has no " + IVideoStream::kCreateSymbol;
    });
    return module;
}

}  // namespace

VideoDecoder::VideoDecoder() = default;
VideoDecoder::~VideoDecoder() = default;

bool VideoDecoder::isOpen() const {
    return stream_ != nullptr;
}

void VideoDecoder::Close() {
    stream_.reset();
    info_ = {};
    position_ = 0;
}

bool VideoDecoder::Open(const std::string& path, bool decodePictures, std::string* error) {
    Close();
    decodePictures_ = decodePictures;
    const Module& module = LoadModule();
    if (!module.create) {
        Set(error, module.problem);
        return false;
    }
    std::unique_ptr<IVideoStream> stream(module.create());
    VideoInfo info;
    if (!stream->Open(path, &info, error)) return false;
    stream_ = std::move(stream);
    info_ = info;
    if (!Rewind(error)) {
        Close();
        return false;
    }
    return true;
}

bool VideoDecoder::Rewind(std::string* error) {
    if (!stream_) {
        Set(error, "no video is open");
        return false;
    }
    position_ = 0;
    return stream_->Rewind(error);
}

bool VideoDecoder::NextFrame(Texture* target, std::string* error) {
    if (error) error->clear();
    if (!stream_) {
        Set(error, "no video is open");
        return false;
    }
    // Both modes stop at the same frame, so that timing and events agree.
    if (position_ >= info_.frameCount) return false;
    if (!decodePictures_) {
        ++position_;
        return true;
    }
    if (!stream_->ReceivePicture(target, position_, error)) return false;
    ++position_;
    return true;
}

}  // namespace Engine
