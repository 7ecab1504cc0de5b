#pragma once
// Plays a video file into a texture: the engine's video player component.
//
//     auto* player = host->AddComponent<Engine::VideoPlayer>();
//     player->url = localPath;                   // a file on disk
//     player->targetTexture = texture;           // resized to the video's size
//     player->isLooping = true;
//     player->loopPointReached.Add([](Engine::VideoPlayer&) { ... });
//     player->Play();
//
// The clock is the game's: each Update advances the playing time by the frame's delta time,
// and the frame whose time has come is decoded into the texture (frame i at i / frame rate).
// At the end of the video loopPointReached is raised; a looping player starts over, another
// stops on its last frame. Audio is never played: creatives are shown muted.
//
// Pictures are decoded only when somebody can see them. Headless (no window) the player opens
// and checks the file the same way and keeps the same clock, frame numbers and events, but
// leaves the texture alone. A file that cannot be played raises errorReceived once with the
// reason (also logged) and the player stops. Main thread.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/video/VideoDecoder.h"

namespace Engine {

class Texture;

class VideoPlayer final : public Behaviour {
public:
    VideoPlayer();
    ~VideoPlayer() override;

    std::string url;
    bool isLooping = false;
    std::shared_ptr<Texture> targetTexture;
    // Set from the run's mode at creation; tests and tools may choose.
    bool decodePictures = true;

    // Opens the file when it is not open yet (or url changed) and starts or resumes playing.
    // The first frame is on display at once. False (errorReceived raised) when the file
    // cannot be played.
    bool Play();
    void Pause();
    // Stops, forgets the position and closes the file.
    void Stop();

    bool isPlaying() const { return playing_; }
    bool isPrepared() const { return decoder_.isOpen(); }
    // Seconds since the start of the current pass through the video.
    double time() const { return time_; }
    // The frame on display, -1 before the first.
    int64_t frame() const { return decoder_.position() - 1; }
    // Frames put on display since Play (over every loop); counts the same headless.
    int64_t framesShown() const { return framesShown_; }
    const VideoInfo& info() const { return decoder_.info(); }
    // The reason of the last failure; empty when none.
    const std::string& lastError() const { return lastError_; }

    // The end of the video was reached (every pass of a looping one).
    Event<VideoPlayer&> loopPointReached;
    // The file could not be opened or decoded; the player has stopped.
    Event<VideoPlayer&, const std::string&> errorReceived;

    void Update() override;
    void OnDestroy() override;

private:
    bool ShowFramesUpTo(int64_t index);
    void Fail(const std::string& reason);

    VideoDecoder decoder_;
    std::string openedUrl_;
    // Changes whenever a file is opened or closed, so that Update notices an end-of-video
    // handler that restarted the player (even on the same file).
    uint64_t generation_ = 0;
    bool playing_ = false;
    double time_ = 0.0;
    int64_t framesShown_ = 0;
    std::string lastError_;
};

}  // namespace Engine
