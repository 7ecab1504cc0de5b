#pragma once
// What the audio service needs from a sound device. The service decides which sound plays on
// which channel and when; a backend only carries that out, so a run with a device and one
// without make the same decisions and the same event-log records.
//
// Handles are small non-negative integers the backend hands out; -1 means none. Main thread.

#include <string>

namespace Engine {

class IAudioBackend {
public:
    virtual ~IAudioBackend() = default;

    // Decodes a whole effect into memory. Its handle, with its length in seconds, or -1 with
    // the reason in `error` (missing, unreadable or damaged file).
    virtual int LoadEffect(const std::string& path, double* seconds, std::string* error) = 0;
    // Opens a piece of music for streaming. Its handle, or -1 with the reason.
    virtual int LoadMusic(const std::string& path, std::string* error) = 0;
    virtual void FreeEffect(int effect) = 0;
    virtual void FreeMusic(int music) = 0;

    // Plays `effect` on `channel` from its start, replacing what that channel played.
    virtual void PlayEffect(int channel, int effect, bool loop) = 0;
    // Silences `channel`, fading over `fadeMs` (0: at once).
    virtual void StopChannel(int channel, int fadeMs) = 0;
    // Starts `music`, looping, fading in over `fadeMs`.
    virtual void PlayMusic(int music, int fadeMs) = 0;
    virtual void FadeOutMusic(int fadeMs) = 0;
    // Whether music is still sounding (a fade-out counts until it has ended).
    virtual bool MusicPlaying() = 0;

    // Paused channels keep their place and go on from it when resumed.
    virtual void PauseEffects(bool paused) = 0;
    virtual void PauseMusic(bool paused) = 0;
    // Levels from 0 (silent) to 1 (as the files are).
    virtual void SetVolumes(float effects, float music) = 0;

    // True once after the device went away, with the reason; the backend then plays nothing
    // but keeps answering.
    virtual bool TakeDeviceLost(std::string* why) = 0;
};

}  // namespace Engine
