/*
 * Plays a video by the game clock on top of one VideoDecoder. Play opens the file and shows frame
 * 0; Update then adds the frame's delta time and asks ShowFramesUpTo for the frame that is due.
 * Failures to open, decode or rewind all end in Fail, which closes the file before it tells
 * anyone.
 */
#include "engine/video/VideoPlayer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Console.h"
#include "engine/core/EventLog.h"
#include "engine/core/Time.h"
#include "engine/io/Application.h"
#include "engine/render/Texture.h"

namespace Engine {

namespace {
// Sums of frame times are not exact: a frame due at 1/30 s must not wait a whole frame more
// because 2 × 1/60 came out a hair short.
constexpr double kTimeSlack = 1e-6;
}  // namespace

VideoPlayer::VideoPlayer() : decodePictures(!Application::isBatchMode()) {}
VideoPlayer::~VideoPlayer() = default;

bool VideoPlayer::Play() {
    // Resuming the same open file skips this block, so a paused player goes on from its old time
    // and frame.
    if (!decoder_.isOpen() || openedUrl_ != url) {
        Stop();
        std::string error;
        if (!decoder_.Open(url, decodePictures, &error)) {
            Fail(error);
            return false;
        }
        openedUrl_ = url;
        ++generation_;
        lastError_.clear();
        if (!ShowFramesUpTo(0)) return false;
    }
    playing_ = true;
    return true;
}

void VideoPlayer::Pause() {
    playing_ = false;
}

void VideoPlayer::Stop() {
    playing_ = false;
    time_ = 0.0;
    framesShown_ = 0;
    decoder_.Close();
    openedUrl_.clear();
    ++generation_;
}

void VideoPlayer::OnDestroy() {
    Stop();
}

void VideoPlayer::Fail(const std::string& reason) {
    playing_ = false;
    decoder_.Close();
    openedUrl_.clear();
    ++generation_;
    lastError_ = reason;
    Console::LogError("VideoPlayer: " + reason);
    EventLog::Write("video_failed", {{"url", url}, {"error", reason}});
    // Raised last, so a handler finds the player already stopped, the file closed and lastError
    // set.
    errorReceived.Invoke(*this, reason);
}

bool VideoPlayer::ShowFramesUpTo(int64_t index) {
    // With 10 frames, index 12 becomes 9, and the loop ends once position() is 10. Frames that are
    // overdue are decoded too, in order, and the last one stays in the texture.
    index = std::min(index, decoder_.info().frameCount - 1);
    while (decoder_.position() <= index) {
        std::string error;
        if (!decoder_.NextFrame(targetTexture.get(), &error)) {
            Fail(error.empty() ? "the video ended early" : error);
            return false;
        }
        ++framesShown_;
    }
    return true;
}

void VideoPlayer::Update() {
    if (!playing_ || !decoder_.isOpen()) return;
    const VideoInfo& info = decoder_.info();
    time_ += Time::deltaTime();
    // Several passes in one long frame each count as an end of the video.
    while (time_ + kTimeSlack >= info.length) {
        if (!ShowFramesUpTo(info.frameCount - 1)) return;
        const uint64_t generation = generation_;
        loopPointReached.Invoke(*this);
        // A handler may have stopped, paused or restarted the player.
        if (!playing_ || generation != generation_) return;
        if (!isLooping) {
            playing_ = false;
            time_ = info.length;
            return;
        }
        // The overshoot carries into the next pass: 2.05 s into a 2 s video goes on at 0.05 s. The
        // slack can let time_ in a hair early, hence the floor at zero.
        time_ = std::max(0.0, time_ - info.length);
        std::string error;
        if (!decoder_.Rewind(&error)) {
            Fail(error);
            return;
        }
        if (!ShowFramesUpTo(0)) return;
    }
    // At 30 frames per second, 0.05 s gives 1.5, so frame 1 is due.
    ShowFramesUpTo(static_cast<int64_t>(std::floor(time_ * info.frameRate + kTimeSlack)));
}

}  // namespace Engine
