/*
 * Plays sound effects, loops and one music track by name through a replaceable backend, and keeps
 * its own record of what is sounding so that the logic also runs with no backend. The public
 * functions work on one shared state object, which Init registers with the engine loop. An effect
 * goes through the sound cache, then channel choice, then the backend. Music instead waits as a
 * pending handle until the previous track has gone quiet, which the per-frame update checks.
 * Effect timing rests on a clock that stands still while everything is paused.
 */
#include "engine/audio/Audio.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <unordered_map>
#include <vector>

#include "engine/core/Console.h"
#include "engine/core/EngineLoop.h"
#include "engine/core/EngineSystem.h"
#include "engine/core/EventLog.h"
#include "engine/core/Time.h"
#include "engine/io/Paths.h"
#include "engine/io/Settings.h"

namespace Engine {
namespace {
namespace fs = std::filesystem;

// Milliseconds, used both to fade out the old music and to start the new; the two follow each
// other, because pending music waits until the backend reports silence.
constexpr int kMusicFadeMs = 400;
// A stopped loop fades this long instead of being cut mid-wave (which clicks); its channel
// is not handed out again before the fade is over.
constexpr double kLoopStopFade = 0.03;
constexpr double kForever = std::numeric_limits<double>::infinity();

// A cache entry. Without a backend an existing file gives handle -1 and length 0 but is not
// failed, so callers must test `failed` and the handle separately.
struct Sound {
    std::string name;
    int handle = -1;  // the backend's; -1 without a backend or when loading failed
    double seconds = 0.0;
    bool failed = false;
};

// What one effect channel was last given. A voice counts as sounding only while `endsAt` is later
// than the clock, so a default voice is a free channel.
struct Voice {
    std::string name;
    double startedAt = 0.0;
    double endsAt = 0.0;  // on the service's clock; kForever for a loop
    int loop = 0;         // the loop's id, 0 for a one-shot
};

bool IsMusicName(std::string_view name) {
    return name.starts_with("music_");
}

class AudioState final : public EngineSystem {
public:
    std::unique_ptr<IAudioBackend> backend;
    std::unordered_map<std::string, Sound> effects;  // by path
    std::unordered_map<std::string, Sound> musics;   // by path
    std::array<Voice, Audio::kEffectChannels> voices;
    // Seconds of unpaused real time: what channels are measured against. Advanced by the
    // loop's frames (not the wall clock), so runs at any speed choose the same channels.
    double clock = 0.0;
    // Not set back by StopEverything, so an id held from before a reset cannot stop a loop started
    // after it.
    int nextLoop = 1;
    // PauseAll calls not yet matched by ResumeAll; sound resumes when this returns to 0.
    int pauses = 0;
    bool focused = true;
    bool musicPaused = false;
    float volume = 1.0f;
    bool muted = false;
    bool registered = false;
    // Keeps the name even when loading failed, so asking for the same music again does nothing
    // until another is asked for or it is stopped.
    std::string music;      // asked for last
    int pendingMusic = -1;  // waits for the previous music to fade out

    int order() const override { return 50; }
    FramePart framePart() const override { return FramePart::Audio; }

    void OnUpdate() override {
        // The backend's effects are paused for the same stretch. If the clock ran on, paused
        // voices would look finished and their channels would be given away.
        if (pauses == 0) clock += Time::unscaledDeltaTime();
        if (!backend) return;
        std::string why;
        if (backend->TakeDeviceLost(&why)) {
            Console::LogWarning("The sound device went away (" + why +
                                "): the game goes on without sound");
            EventLog::Write("audio_device", {{"status", "lost"}, {"message", why}});
        }
        StartPendingMusic();
    }

    // Called when music is requested and again each frame, so a track held back by a fade or a
    // pause starts on the first frame that allows it. Handle 0 is valid; -1 means nothing is
    // waiting.
    void StartPendingMusic() {
        if (backend && pendingMusic >= 0 && !musicPaused && !backend->MusicPlaying()) {
            backend->PlayMusic(pendingMusic, kMusicFadeMs);
            pendingMusic = -1;
        }
    }

    void OnApplicationFocus(bool f) override {
        focused = f;
        ApplyMusicPause(true);
    }

    void OnReset() override { StopEverything(); }

    // Silences the backend and forgets voices, pauses and music, but keeps loaded sounds, volume
    // and mute. The backend's pauses are lifted before the flags below are cleared, since those
    // flags tell whether there is a pause to lift.
    void StopEverything() {
        if (backend) {
            for (int ch = 0; ch < Audio::kEffectChannels; ++ch) backend->StopChannel(ch, 0);
            backend->FadeOutMusic(0);
            if (pauses > 0) backend->PauseEffects(false);
            if (musicPaused) backend->PauseMusic(false);
        }
        voices = {};
        clock = 0.0;
        pauses = 0;
        focused = true;
        musicPaused = false;
        music.clear();
        pendingMusic = -1;
    }

    // Callers run StopEverything first, so no channel is still playing a handle when it is freed.
    // Clearing the maps also drops remembered failures, so those files are tried again.
    void FreeAll() {
        if (backend) {
            for (auto& [path, s] : effects)
                if (s.handle >= 0) backend->FreeEffect(s.handle);
            for (auto& [path, s] : musics)
                if (s.handle >= 0) backend->FreeMusic(s.handle);
        }
        effects.clear();
        musics.clear();
    }

    // Mute only changes the level sent out; `volume` keeps its value, so unmuting brings the old
    // level back.
    void ApplyVolumes() {
        if (backend) {
            float level = muted ? 0.0f : volume;
            backend->SetVolumes(level, level);
        }
    }

    // Music is silent while everything is paused, and while the window is not in front.
    void ApplyMusicPause(bool focusChanged) {
        // Pause and focus are combined: regaining focus during a PauseAll leaves the music paused,
        // and so does ResumeAll while the window is in the background.
        bool want = pauses > 0 || !focused;
        if (want == musicPaused) return;
        musicPaused = want;
        if (backend) backend->PauseMusic(want);
        // PauseAll and ResumeAll write their own event for everything, so only focus changes are
        // logged here.
        if (focusChanged)
            EventLog::Write(want ? "audio_paused" : "audio_resumed", {{"what", "music"}});
    }

    // An .ogg wins over a .wav of the same name. When neither exists the .wav path is returned,
    // and Load reports it as missing.
    static std::string PathOf(std::string_view name) {
        fs::path dir = fs::path(Paths::dataPath()) / "sounds";
        fs::path ogg = dir / (std::string(name) + ".ogg");
        std::error_code ec;
        if (fs::is_regular_file(ogg, ec)) return ogg.string();
        return (dir / (std::string(name) + ".wav")).string();
    }

    // The loaded sound, loading it on first use. A failure is reported here, once: the entry
    // stays failed and is never tried again.
    const Sound& Load(std::string_view name, bool isMusic) {
        std::string path = PathOf(name);
        auto& cache = isMusic ? musics : effects;
        auto it = cache.find(path);
        if (it != cache.end()) return it->second;
        Sound s;
        s.name = std::string(name);
        std::string error;
        std::error_code ec;
        // Checked before the backend is involved, so a missing file is reported even when running
        // without one.
        if (!fs::is_regular_file(path, ec)) {
            error = "no such file";
        } else if (backend) {
            s.handle = isMusic ? backend->LoadMusic(path, &error)
                               : backend->LoadEffect(path, &s.seconds, &error);
            if (s.handle < 0 && error.empty()) error = "could not be decoded";
        }
        if (!error.empty()) {
            s.failed = true;
            s.handle = -1;
            Console::LogWarning("Sound '" + s.name + "' (" + path +
                                ") could not be loaded: " + error + "; it stays silent");
            EventLog::Write("sound_error", {{"name", s.name}, {"path", path}, {"message", error}});
        }
        // The returned reference stays valid while other sounds are added, as unordered_map does
        // not move its elements; it ends with FreeAll.
        return cache.emplace(path, std::move(s)).first->second;
    }

    // The channel a new voice of `name` takes: past the per-sound limit its own oldest voice,
    // else a free channel, else the oldest one-shot. -1 when every channel holds a loop.
    int ChooseChannel(const std::string& name) const {
        int own = 0, ownOldest = -1, free = -1, oldest = -1;
        for (int ch = 0; ch < Audio::kEffectChannels; ++ch) {
            const Voice& v = voices[ch];
            bool sounding = v.endsAt > clock;
            if (!sounding) {
                if (free < 0) free = ch;
                continue;
            }
            // Loops neither count towards the per-sound limit nor get replaced by a new voice.
            if (v.loop) continue;
            if (oldest < 0 || v.startedAt < voices[oldest].startedAt) oldest = ch;
            if (v.name == name) {
                ++own;
                if (ownOldest < 0 || v.startedAt < voices[ownOldest].startedAt) ownOldest = ch;
            }
        }
        // Tested before free channels: a sound at its limit restarts its own oldest voice even
        // when other channels are idle.
        if (own >= Audio::kVoicesPerSound) return ownOldest;
        return free >= 0 ? free : oldest;
    }

    int Start(std::string_view name, bool loop) {
        // Sounds asked for during a pause are dropped, not queued for the resume.
        if (pauses > 0) return -1;
        const Sound& s = Load(name, false);
        if (s.failed) return -1;
        int ch = ChooseChannel(s.name);
        if (ch < 0) return -1;
        Voice& v = voices[ch];
        v.name = s.name;
        v.startedAt = clock;
        // With the clock at 10 and a sound of 0.5 seconds, the channel is free again once the
        // clock reaches 10.5. A loop never ends by time, only through StopLoop or a reset.
        v.endsAt = loop ? kForever : clock + s.seconds;
        v.loop = loop ? nextLoop++ : 0;
        if (backend && s.handle >= 0) backend->PlayEffect(ch, s.handle, loop);
        nlohmann::json fields = {{"name", s.name}, {"channel", ch}};
        if (loop) fields["loop"] = true;
        EventLog::Write("sound_started", fields);
        return ch;
    }

    void EnsureRegistered() {
        if (registered) return;
        EngineLoop::AddSystem(this);
        registered = true;
    }
};

AudioState& A() {
    static AudioState s;
    return s;
}

}  // namespace

void Audio::Init(std::unique_ptr<IAudioBackend> backend) {
    AudioState& a = A();
    // Handles belong to the backend that made them, so they are freed before it is replaced.
    a.StopEverything();
    a.FreeAll();
    a.backend = std::move(backend);
    a.EnsureRegistered();
    float v = Settings::GetFloat(kVolumeKey, 1.0f);
    // A stored 1.4 becomes 1, -0.2 becomes 0, and NaN or infinity becomes 1. The corrected value
    // is used but not written back to the settings.
    if (!std::isfinite(v) || v < 0.0f || v > 1.0f) {
        float fixed = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 1.0f;
        Console::LogWarning("The stored sound volume " + std::to_string(v) +
                            " is not between 0 and 1: " + std::to_string(fixed) + " is used");
        v = fixed;
    }
    a.volume = v;
    a.muted = Settings::GetInt(kMutedKey, 0) == 1;
    a.ApplyVolumes();
    EventLog::Write("audio_settings", {{"volume", a.volume}, {"muted", a.muted}});
}

void Audio::Shutdown() {
    AudioState& a = A();
    a.StopEverything();
    a.FreeAll();
    a.backend.reset();
    if (a.registered) EngineLoop::RemoveSystem(&a);
    a.registered = false;
}

bool Audio::hasBackend() {
    return A().backend != nullptr;
}

int Audio::PlayEffect(std::string_view name) {
    return A().Start(name, false);
}

// Returns the loop's id, not its channel, because channels are reused; 0 means it did not start.
int Audio::StartLoop(std::string_view name) {
    AudioState& a = A();
    int ch = a.Start(name, true);
    return ch < 0 ? 0 : a.voices[ch].loop;
}

void Audio::StopLoop(int loop) {
    // One-shots carry loop id 0, so without this test StopLoop(0) would match the first channel
    // that holds no loop.
    if (loop <= 0) return;
    AudioState& a = A();
    for (int ch = 0; ch < kEffectChannels; ++ch) {
        Voice& v = a.voices[ch];
        if (v.loop != loop) continue;
        if (a.backend) a.backend->StopChannel(ch, int(kLoopStopFade * 1000));
        EventLog::Write("sound_stopped", {{"name", v.name}, {"channel", ch}});
        // Clearing the id makes a second StopLoop with it do nothing. The voice then lasts for the
        // 30 ms of the fade on the clock.
        v.loop = 0;
        v.endsAt = a.clock + kLoopStopFade;
        return;
    }
}

void Audio::PlayMusic(std::string_view name) {
    AudioState& a = A();
    if (name == a.music) return;
    a.music = std::string(name);
    // Only the latest request survives: if B is waiting for A to fade and C is asked for, B is
    // dropped.
    a.pendingMusic = -1;
    // The old music goes even when the new one cannot be played.
    if (a.backend && a.backend->MusicPlaying()) a.backend->FadeOutMusic(kMusicFadeMs);
    const Sound& s = a.Load(name, true);
    if (s.failed) return;
    EventLog::Write("sound_started", {{"name", s.name}, {"channel", "music"}, {"loop", true}});
    // Starts once the old music has faded out: at once when there was none.
    a.pendingMusic = s.handle;
    a.StartPendingMusic();
}

void Audio::StopMusic() {
    AudioState& a = A();
    a.music.clear();
    a.pendingMusic = -1;
    if (a.backend) a.backend->FadeOutMusic(kMusicFadeMs);
}

const std::string& Audio::music() {
    return A().music;
}

void Audio::PauseAll() {
    AudioState& a = A();
    // Only the first of nested pauses acts; two PauseAll calls need two ResumeAll calls.
    if (a.pauses++ > 0) return;
    if (a.backend) a.backend->PauseEffects(true);
    a.ApplyMusicPause(false);
    EventLog::Write("audio_paused", {{"what", "all"}});
}

void Audio::ResumeAll() {
    AudioState& a = A();
    if (a.pauses == 0) {
        Console::LogWarning("Audio::ResumeAll without a PauseAll: ignored");
        return;
    }
    if (--a.pauses > 0) return;
    if (a.backend) a.backend->PauseEffects(false);
    a.ApplyMusicPause(false);
    EventLog::Write("audio_resumed", {{"what", "all"}});
}

bool Audio::paused() {
    return A().pauses > 0;
}

void Audio::SetVolume(float volume) {
    if (!std::isfinite(volume)) {
        Console::LogWarning("Audio::SetVolume: the volume must be a number from 0 to 1");
        return;
    }
    AudioState& a = A();
    a.volume = std::clamp(volume, 0.0f, 1.0f);
    Settings::SetFloat(kVolumeKey, a.volume);
    a.ApplyVolumes();
}

float Audio::volume() {
    return A().volume;
}

void Audio::SetMuted(bool muted) {
    AudioState& a = A();
    a.muted = muted;
    Settings::SetInt(kMutedKey, muted ? 1 : 0);
    a.ApplyVolumes();
    EventLog::Write("audio_muted", {{"muted", muted}});
}

void Audio::ToggleMute() {
    SetMuted(!A().muted);
}

bool Audio::muted() {
    return A().muted;
}

// Leaves the stored setting untouched, so the next Init reads the player's own choice. A later
// SetMuted or ToggleMute does store its result.
void Audio::MuteForThisRun() {
    AudioState& a = A();
    a.muted = true;
    a.ApplyVolumes();
    EventLog::Write("audio_muted", {{"muted", true}, {"stored", false}});
}

// Loads each effect ahead of use and returns how many did not fail; music is left to load when
// first played. If listing stops with an error, the names found so far are still loaded.
int Audio::PreloadAll() {
    AudioState& a = A();
    fs::path dir = fs::path(Paths::dataPath()) / "sounds";
    std::error_code ec;
    std::vector<std::string> names;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        std::string ext = p.extension().string();
        std::string stem = p.stem().string();
        if ((ext == ".wav" || ext == ".ogg") && !IsMusicName(stem)) names.push_back(stem);
    }
    if (ec)
        Console::LogWarning("No sounds could be listed in " + dir.string() + ": " + ec.message());
    // Sorting makes the load order independent of the directory's order and puts equal names side
    // by side for `unique`: a sound present as both .wav and .ogg is loaded and counted once.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    int loaded = 0;
    for (const std::string& n : names)
        if (!a.Load(n, false).failed) ++loaded;
    return loaded;
}

void Audio::ClearCache() {
    AudioState& a = A();
    a.StopEverything();
    a.FreeAll();
}

}  // namespace Engine
