#pragma once
// The game's sound: effects on a handful of channels, one music channel, a master volume and
// mute. Sounds are named by their file in content/sounds/ without the extension ("gem" is
// sounds/gem.wav, or sounds/gem.ogg); names starting with "music_" are music. Each file is
// loaded once and kept, by path.
//
// The service chooses channels itself, from the lengths of the sounds and its own clock, so
// a run with a sound device, one on SDL's dummy driver and one with no backend at all make
// the same calls and write the same records. Every sound started is logged as
// {"type":"sound_started","name":…,"channel":…} (channel 0-7, or "music"), and every loop
// stopped as {"type":"sound_stopped","name":…,"channel":…}; the stored volume
// and mute are logged at Init as "audio_settings".
//
// Bad input never stops the game: a missing or damaged file is reported once and that sound
// stays silent; a missing or vanished device is reported once and the game runs on.
//
// Volume and mute are stored settings ("billow.audio.volume", a float from 0 to 1, and
// "billow.audio.muted", 1 when muted). Main thread only.

#include <memory>
#include <string>
#include <string_view>

#include "engine/audio/IAudioBackend.h"

namespace Engine {

class Audio {
public:
    static constexpr int kEffectChannels = 8;
    // The most voices one sound may hold at once; a further start takes over its oldest.
    static constexpr int kVoicesPerSound = 3;
    static constexpr std::string_view kVolumeKey = "billow.audio.volume";
    static constexpr std::string_view kMutedKey = "billow.audio.muted";

    // Installs the device (nullptr: no audio at all), reads the stored volume and mute and
    // joins the engine loop. Sounds loaded through an earlier backend are dropped.
    static void Init(std::unique_ptr<IAudioBackend> backend);
    // Stops everything, frees every sound and the backend.
    static void Shutdown();
    static bool hasBackend();

    // A one-shot effect. The channel it plays on, or -1 when it is not played (unloadable,
    // everything paused, or every channel holds a loop).
    static int PlayEffect(std::string_view name);
    // An effect that repeats until StopLoop (a rail grind while sliding). Its id (> 0), or 0
    // when it is not played; StopLoop(0) does nothing.
    static int StartLoop(std::string_view name);
    static void StopLoop(int loop);
    // Starts the named music unless it is already the music playing; the previous music
    // fades out first.
    static void PlayMusic(std::string_view name);
    static void StopMusic();
    // The music asked for last ("" when none).
    static const std::string& music();

    // Everything falls silent and keeps its place until the matching ResumeAll (a full-screen
    // advert or rewarded video). Calls nest: the sound resumes when every pause has resumed.
    // While paused, new effects and loops are not started.
    static void PauseAll();
    static void ResumeAll();
    static bool paused();

    // The master volume, 0 to 1, stored.
    static void SetVolume(float volume);
    static float volume();
    // Mute, stored. ToggleMute is the M key.
    static void SetMuted(bool muted);
    static void ToggleMute();
    static bool muted();
    // Muted for this run only (--mute): the stored setting is left as it is.
    static void MuteForThisRun();

    // Loads every effect in content/sounds/ now rather than at its first use. The number of
    // effects loaded (failures are reported and count as not loaded).
    static int PreloadAll();
    // Frees every loaded sound; they load again when next used.
    static void ClearCache();
};

}  // namespace Engine
