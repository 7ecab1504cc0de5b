#pragma once
// The sound device through SDL2_mixer. Effects are decoded whole at load (WAV by SDL's loader,
// OGG by libvorbis) and converted to the device's format then, so mixing does no resampling;
// music is streamed from OGG files. Eight effect channels and the mixer's music channel.
//
// With no desktop sound (no server, no card, or `dummyOnly` for headless runs and tests) it
// runs on SDL's dummy driver, which consumes the mix in real time and plays it nowhere: the
// same loads, lengths and channels, no sound. A lost device is seen through SDL's
// device-removed event.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/IAudioBackend.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;
union SDL_Event;

namespace Engine {

class MixerAudioBackend final : public IAudioBackend {
public:
    // Opens the desktop's sound device, or the dummy driver when that fails (the reason in
    // `deviceProblem`) or when `dummyOnly`. nullptr when SDL cannot even open the dummy
    // driver, with the reason in `deviceProblem`.
    static std::unique_ptr<MixerAudioBackend> Open(bool dummyOnly, std::string* deviceProblem);
    ~MixerAudioBackend() override;
    MixerAudioBackend(const MixerAudioBackend&) = delete;
    MixerAudioBackend& operator=(const MixerAudioBackend&) = delete;

    // "pulseaudio", "alsa", … or "dummy".
    const std::string& driver() const { return driver_; }
    int frequency() const { return frequency_; }
    int channels() const { return channels_; }

    int LoadEffect(const std::string& path, double* seconds, std::string* error) override;
    int LoadMusic(const std::string& path, std::string* error) override;
    void FreeEffect(int effect) override;
    void FreeMusic(int music) override;
    void PlayEffect(int channel, int effect, bool loop) override;
    void StopChannel(int channel, int fadeMs) override;
    void PlayMusic(int music, int fadeMs) override;
    void FadeOutMusic(int fadeMs) override;
    bool MusicPlaying() override;
    void PauseEffects(bool paused) override;
    void PauseMusic(bool paused) override;
    void SetVolumes(float effects, float music) override;
    bool TakeDeviceLost(std::string* why) override;

private:
    MixerAudioBackend() = default;
    static int WatchEvents(void* self, SDL_Event* event);

    std::string driver_;
    int frequency_ = 0;
    int channels_ = 0;
    int bytesPerFrame_ = 0;
    std::vector<Mix_Chunk*> effects_;  // nullptr where freed
    std::vector<Mix_Music*> musics_;
    int currentMusic_ = -1;
    std::atomic<bool> lost_{false};
    bool lostReported_ = false;
};

}  // namespace Engine
