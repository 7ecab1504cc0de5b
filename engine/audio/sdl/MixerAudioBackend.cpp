#include "engine/audio/sdl/MixerAudioBackend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>
#include <cstring>

#include "engine/audio/Audio.h"
#include "engine/audio/WavHeader.h"

namespace Engine {
namespace {
// The game's sounds are 22 050 Hz mono (billow-sfx makes them so): a device opened the same way
// plays them as they are and keeps each loaded effect at its own size, where 44.1 kHz stereo
// held four times as much (7.8 MB against 2) for nothing more to hear. Other files are
// converted when they are loaded, as before.
constexpr int kFrequency = 22050;
constexpr int kChannels = 1;
// 256 frames: about 12 ms from a start to the speaker.
constexpr int kBufferFrames = 256;

int Level(float v) {
    return int(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * MIX_MAX_VOLUME));
}

// Starts SDL's audio with the driver SDL picks (or the user's SDL_AUDIODRIVER), or with the
// dummy driver, and opens the mixer on it. False with the reason when either fails.
bool OpenMixer(bool dummy, std::string* why) {
    if (dummy) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    int started = SDL_InitSubSystem(SDL_INIT_AUDIO);
    if (dummy) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (started != 0) {
        *why = SDL_GetError();
        return false;
    }
    // Frequency and channel count may differ: sounds are converted to whatever the device
    // takes when they are loaded.
    if (Mix_OpenAudioDevice(kFrequency, AUDIO_S16SYS, kChannels, kBufferFrames, nullptr,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE) !=
        0) {
        *why = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}
}  // namespace

std::unique_ptr<MixerAudioBackend> MixerAudioBackend::Open(bool dummyOnly,
                                                           std::string* deviceProblem) {
    // SDL's audio brings up its event subsystem, which would turn SIGINT and SIGTERM into quit
    // events. A run without a window polls no events, so those signals must keep ending it
    // (a window opened first has already made SDL's choice).
    bool eventsUp = SDL_WasInit(SDL_INIT_EVENTS) != 0;
    if (!eventsUp) SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    std::string why;
    bool open = !dummyOnly && OpenMixer(false, &why);
    if (!open && !dummyOnly && deviceProblem) *deviceProblem = why;
    if (!open) {
        std::string dummyWhy;
        open = OpenMixer(true, &dummyWhy);
        if (!open && deviceProblem)
            *deviceProblem = (why.empty() ? "" : why + "; ") + "dummy driver: " + dummyWhy;
    }
    if (!eventsUp) SDL_ResetHint(SDL_HINT_NO_SIGNAL_HANDLERS);
    if (!open) return nullptr;

    // OGG support is loaded when first needed otherwise; a failure shows on the first OGG.
    Mix_Init(MIX_INIT_OGG);
    std::unique_ptr<MixerAudioBackend> b(new MixerAudioBackend());
    const char* driver = SDL_GetCurrentAudioDriver();
    b->driver_ = driver ? driver : "?";
    Uint16 format = 0;
    Mix_QuerySpec(&b->frequency_, &format, &b->channels_);
    b->bytesPerFrame_ = b->channels_ * int(SDL_AUDIO_BITSIZE(format) / 8);
    Mix_AllocateChannels(Audio::kEffectChannels);
    SDL_AddEventWatch(&MixerAudioBackend::WatchEvents, b.get());
    return b;
}

MixerAudioBackend::~MixerAudioBackend() {
    SDL_DelEventWatch(&MixerAudioBackend::WatchEvents, this);
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    for (Mix_Chunk* c : effects_)
        if (c) Mix_FreeChunk(c);
    for (Mix_Music* m : musics_)
        if (m) Mix_FreeMusic(m);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int MixerAudioBackend::WatchEvents(void* self, SDL_Event* event) {
    // Called on whichever thread pushed the event; only the flag is touched here.
    if (event->type == SDL_AUDIODEVICEREMOVED && !event->adevice.iscapture)
        static_cast<MixerAudioBackend*>(self)->lost_.store(true);
    return 0;
}

int MixerAudioBackend::LoadEffect(const std::string& path, double* seconds, std::string* error) {
    // The mixer picks a decoder by the file's first bytes and has several of its own (AIFF,
    // VOC, MIDI…). Only SDL's WAV loader and libvorbis are let near our files.
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (!rw) {
        if (error) *error = SDL_GetError();
        return -1;
    }
    char magic[4] = {};
    bool known = SDL_RWread(rw, magic, 1, 4) == 4 &&
                 (std::memcmp(magic, "RIFF", 4) == 0 || std::memcmp(magic, "OggS", 4) == 0);
    if (!known || SDL_RWseek(rw, 0, RW_SEEK_SET) != 0) {
        SDL_RWclose(rw);
        if (error) *error = "neither a WAV nor an OGG file";
        return -1;
    }
    // SDL's WAV loader plays what it finds of a damaged file without a word.
    if (std::memcmp(magic, "RIFF", 4) == 0) {
        std::string why;
        Sint64 size = SDL_RWsize(rw);
        auto readAt = [rw](uint64_t offset, unsigned char* out, size_t n) -> size_t {
            if (SDL_RWseek(rw, Sint64(offset), RW_SEEK_SET) < 0) return 0;
            return SDL_RWread(rw, out, 1, n);
        };
        if (size < 0 || !WavHeader::Read(uint64_t(size), readAt, &why) ||
            SDL_RWseek(rw, 0, RW_SEEK_SET) != 0) {
            SDL_RWclose(rw);
            if (error) *error = "damaged WAV file: " + (why.empty() ? SDL_GetError() : why);
            return -1;
        }
    }
    Mix_Chunk* c = Mix_LoadWAV_RW(rw, 1);
    if (!c) {
        if (error) *error = Mix_GetError();
        return -1;
    }
    if (seconds)
        *seconds = bytesPerFrame_ > 0 && frequency_ > 0
                       ? double(c->alen) / double(bytesPerFrame_) / double(frequency_)
                       : 0.0;
    effects_.push_back(c);
    return int(effects_.size()) - 1;
}

int MixerAudioBackend::LoadMusic(const std::string& path, std::string* error) {
    // Music is streamed from OGG only, decoded by libvorbis: the mixer's own WAV streamer
    // divides by zero on a header that claims no channels (SDL_mixer 2.6).
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    Mix_Music* m = rw ? Mix_LoadMUSType_RW(rw, MUS_OGG, 1) : nullptr;
    if (!m) {
        if (error) *error = Mix_GetError();
        return -1;
    }
    musics_.push_back(m);
    return int(musics_.size()) - 1;
}

void MixerAudioBackend::FreeEffect(int effect) {
    if (effect < 0 || effect >= int(effects_.size()) || !effects_[effect]) return;
    // The mixer silences every channel still playing the chunk first.
    Mix_FreeChunk(effects_[effect]);
    effects_[effect] = nullptr;
}

void MixerAudioBackend::FreeMusic(int music) {
    if (music < 0 || music >= int(musics_.size()) || !musics_[music]) return;
    // Freeing the music that is fading out waits for the fade, which never ends on a paused
    // or lost device: halt it first.
    if (music == currentMusic_) {
        Mix_HaltMusic();
        currentMusic_ = -1;
    }
    Mix_FreeMusic(musics_[music]);
    musics_[music] = nullptr;
}

void MixerAudioBackend::PlayEffect(int channel, int effect, bool loop) {
    if (effect < 0 || effect >= int(effects_.size()) || !effects_[effect]) return;
    Mix_PlayChannel(channel, effects_[effect], loop ? -1 : 0);
}

void MixerAudioBackend::StopChannel(int channel, int fadeMs) {
    if (fadeMs > 0)
        Mix_FadeOutChannel(channel, fadeMs);
    else
        Mix_HaltChannel(channel);
}

void MixerAudioBackend::PlayMusic(int music, int fadeMs) {
    if (music < 0 || music >= int(musics_.size()) || !musics_[music]) return;
    if (Mix_FadeInMusic(musics_[music], -1, fadeMs) == 0) currentMusic_ = music;
}

void MixerAudioBackend::FadeOutMusic(int fadeMs) {
    if (fadeMs <= 0 || !Mix_FadeOutMusic(fadeMs)) {
        Mix_HaltMusic();
        currentMusic_ = -1;
    }
}

bool MixerAudioBackend::MusicPlaying() {
    return Mix_PlayingMusic() != 0;
}

void MixerAudioBackend::PauseEffects(bool paused) {
    if (paused)
        Mix_Pause(-1);
    else
        Mix_Resume(-1);
}

void MixerAudioBackend::PauseMusic(bool paused) {
    if (paused)
        Mix_PauseMusic();
    else
        Mix_ResumeMusic();
}

void MixerAudioBackend::SetVolumes(float effects, float music) {
    Mix_Volume(-1, Level(effects));
    Mix_VolumeMusic(Level(music));
}

bool MixerAudioBackend::TakeDeviceLost(std::string* why) {
    if (lostReported_ || !lost_.load()) return false;
    lostReported_ = true;
    if (why) *why = "the " + driver_ + " device was removed";
    return true;
}

}  // namespace Engine
