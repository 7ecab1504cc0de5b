/*
 * Drives the static Audio interface with a scripted device in place of real sound output and
 * checks the result from two sides. Calls go through Audio to the fake, which notes what reached
 * the device; what Audio wrote to the event log is read back from disk as short strings. Time
 * moves only when a test runs frames, so channel use and fades can be worked out exactly. The
 * fixture writes the sound files and points the paths at a temporary directory before Audio
 * starts. Tests that need a restart call Start again, which also replaces the fake they look at.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/io/IoTestSupport.h"
#include "engine/io/Paths.h"
#include "engine/io/Settings.h"
#include "engine/ui/Button.h"
#include "support/EngineFixture.h"

using Engine::Audio;

namespace {

// A device that records what it was asked to do. Sounds are known by file stem; a stem that
// starts with "damaged" fails to decode.
class FakeBackend final : public Engine::IAudioBackend {
public:
    // Seconds by stem. A sound with no entry, such as "grind" or "button", lasts 0.5 s.
    std::map<std::string, double> lengths;
    std::vector<std::string> calls;
    // Effects and music share this one numbering, so a handle from either load call indexes the
    // same list.
    std::vector<std::string> paths;  // by handle
    bool musicPlaying = false;
    bool effectsPaused = false;
    bool musicPaused = false;
    // Starts outside the volume range of 0 to 1, so a level of 0 can only come from a SetVolumes
    // call.
    float effectsLevel = -1.0f;
    bool lose = false;

    // For "/tmp/x/sounds/gem.wav" this gives "gem". Without a slash, npos + 1 wraps to 0 and the
    // count comes out as the position of the dot, so a bare file name works too.
    static std::string Stem(const std::string& path) {
        auto slash = path.find_last_of('/');
        return path.substr(slash + 1, path.find_last_of('.') - slash - 1);
    }
    // A failed load returns -1 and adds nothing to paths, so the handles given out stay
    // consecutive from 0. Nothing is ever removed, which keeps old handles valid after a free.
    int Add(const std::string& path, std::string* error) {
        if (Stem(path).starts_with("damaged")) {
            *error = "not a sound file";
            return -1;
        }
        paths.push_back(path);
        return int(paths.size()) - 1;
    }
    int LoadEffect(const std::string& path, double* seconds, std::string* error) override {
        calls.push_back("load " + Stem(path));
        *seconds = lengths.count(Stem(path)) ? lengths[Stem(path)] : 0.5;
        return Add(path, error);
    }
    int LoadMusic(const std::string& path, std::string* error) override {
        calls.push_back("load " + Stem(path));
        return Add(path, error);
    }
    void FreeEffect(int) override {}
    void FreeMusic(int) override {}
    // The channel is recorded as given, with no check that it is free. Choosing it is Audio's
    // work, and that choice is what the tests compare.
    void PlayEffect(int channel, int effect, bool loop) override {
        calls.push_back("play " + std::to_string(channel) + " " + Stem(paths[effect]) +
                        (loop ? " loop" : ""));
    }
    void StopChannel(int channel, int fadeMs) override {
        calls.push_back("stop " + std::to_string(channel));
    }
    void PlayMusic(int music, int) override {
        calls.push_back("music " + Stem(paths[music]));
        musicPlaying = true;
    }
    // Leaves musicPlaying set, as a fade takes time on a real device. A test clears the flag
    // itself to mark the moment the fade ends.
    void FadeOutMusic(int) override { calls.push_back("music fade"); }
    bool MusicPlaying() override { return musicPlaying; }
    void PauseEffects(bool p) override { effectsPaused = p; }
    void PauseMusic(bool p) override { musicPaused = p; }
    void SetVolumes(float effects, float) override { effectsLevel = effects; }
    // Reading the loss clears it, so one loss is handed over once however often it is asked for.
    bool TakeDeviceLost(std::string* why) override {
        if (!lose) return false;
        lose = false;
        *why = "unplugged";
        return true;
    }
};

class AudioTest : public BillowTest::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        Engine::Settings::Close();
        Engine::Paths::SetPersistentDataPath(dir.path());
        Engine::Paths::SetDataPath(dir.path());
        // Four bytes are enough, since the fake judges a sound by its name and never opens the
        // file. No file is written for "missing", which tests use as an unknown name.
        for (const char* n : {"button", "gem", "skirt", "cutter", "win", "grind", "damaged",
                              "music_menu", "music_run", "damaged_music"})
            BillowTest::WriteFile(dir / ("sounds/" + std::string(n) + ".wav"), "RIFF");
        ASSERT_TRUE(Engine::EventLog::Open(log));
        Start();
    }
    // Undoes SetUp in reverse: Audio stops while the log and the settings are still open, and the
    // base fixture goes last.
    void TearDown() override {
        Audio::Shutdown();
        Engine::EventLog::Close();
        Engine::Settings::Close();
        Engine::Paths::SetDataPath("");
        Engine::Paths::SetPersistentDataPath("");
        EngineFixture::TearDown();
    }
    // Audio takes ownership of the backend, so fake is only a borrowed pointer. Calling this again
    // makes a new device with empty call lists and points fake at it.
    void Start() {
        auto b = std::make_unique<FakeBackend>();
        b->lengths = {{"gem", 0.2}, {"win", 2.0}, {"skirt", 0.3}, {"cutter", 0.4}};
        fake = b.get();
        Audio::Init(std::move(b));
    }
    // The records of the given types, as "type name channel" (or "type what").
    std::vector<std::string> Records(std::initializer_list<std::string> types) {
        // Flushed first so that the file holds everything logged up to this call.
        Engine::EventLog::Flush();
        std::vector<std::string> out;
        for (auto& r : BillowTest::ReadEventLog(log)) {
            std::string type = r["type"];
            if (std::find(types.begin(), types.end(), type) == types.end()) continue;
            std::string line = type;
            for (const char* k : {"name", "what"})
                if (r.contains(k)) line += " " + r[k].get<std::string>();
            // Music logs its channel as the string "music" and effects log a number, so both forms
            // are turned into text. A record without a channel, such as sound_error, ends after
            // its name.
            if (r.contains("channel"))
                line += " " + (r["channel"].is_string() ? r["channel"].get<std::string>()
                                                        : std::to_string(int(r["channel"])));
            out.push_back(line);
        }
        return out;
    }
    // Must stay above log, whose initializer uses it; members are initialized in the order they
    // are declared.
    BillowTest::TempDir dir;
    std::string log = dir / "events.jsonl";
    FakeBackend* fake = nullptr;
};

// Frames are 1/60 s: 12 frames is 0.2 s.
TEST_F(AudioTest, ChannelsFollowTheLengthsOfTheSounds) {
    struct Step {
        const char* what;  // a sound, "+N" to run N frames, "loop NAME"
        int channel;       // the channel it plays on; unused for frames and loops
    };
    // Thirteen frames are about 0.217 s, just past the 0.2 s of a gem. By the last step channels 0
    // to 7 are all taken, and the loop on 3 is passed over when a channel has to be freed.
    const std::vector<Step> steps = {
        {"win", 0},
        {"gem", 1},
        {"gem", 2},
        {"gem", 3},  // three voices of one sound
                     // are allowed at once
        {"gem", 1},  // the fourth takes over its own oldest voice
        {"+13", 0},  // every gem (0.2 s) is over, the win (2 s) is not
        {"gem", 1},
        {"skirt", 2},  // the lowest free channels again
        {"loop grind", 3},
        {"cutter", 4},
        {"cutter", 5},
        {"skirt", 6},
        {"gem", 7},
        {"win", 0},  // every channel busy: the oldest one-shot goes, the first win
    };
    int loop = 0;
    for (const Step& s : steps) {
        std::string what = s.what;
        SCOPED_TRACE(what);
        if (what[0] == '+') {
            RunFrames(std::stoi(what.substr(1)));
        } else if (what.starts_with("loop ")) {
            loop = Audio::StartLoop(what.substr(5));
            EXPECT_GT(loop, 0);
        } else {
            EXPECT_EQ(Audio::PlayEffect(what), s.channel);
        }
    }
    EXPECT_EQ(fake->calls.back(), "play 0 win");
    // StartLoop returns an id and not a channel, so the channel of the loop is read from the
    // device's calls.
    EXPECT_NE(std::find(fake->calls.begin(), fake->calls.end(), "play 3 grind loop"),
              fake->calls.end());

    // A loop keeps its channel until stopped; when only loops are left nothing more plays.
    Audio::StopLoop(loop);
    EXPECT_EQ(fake->calls.back(), "stop 3");
    Audio::StopLoop(loop);  // stopping twice does nothing
    EXPECT_EQ(fake->calls.back(), "stop 3");
    // 200 frames are about 3.3 s, longer than the 2 s win, so every one-shot has ended and the
    // loops below can fill all channels.
    RunFrames(200);
    std::vector<int> loops;
    for (int i = 0; i < Audio::kEffectChannels; ++i) loops.push_back(Audio::StartLoop("grind"));
    for (int id : loops) EXPECT_GT(id, 0);
    // The two refusals differ because 0 is a valid channel for PlayEffect, while loop ids start
    // above 0.
    EXPECT_EQ(Audio::PlayEffect("gem"), -1);
    EXPECT_EQ(Audio::StartLoop("grind"), 0);
}

TEST_F(AudioTest, PauseAllNestsAndLosingTheFocusPausesOnlyTheMusic) {
    Audio::PlayMusic("music_menu");
    ASSERT_EQ(fake->calls.back(), "music music_menu");
    EXPECT_EQ(Audio::PlayEffect("gem"), 0);

    Engine::EngineLoop::SendApplicationFocus(false);
    EXPECT_TRUE(fake->musicPaused);
    EXPECT_FALSE(fake->effectsPaused);
    EXPECT_EQ(Audio::PlayEffect("skirt"), 1);  // effects still play without the focus

    Audio::PauseAll();  // an advert opens
    Audio::PauseAll();  // and something else pauses too
    EXPECT_TRUE(fake->effectsPaused);
    EXPECT_EQ(Audio::PlayEffect("gem"), -1);
    EXPECT_EQ(Audio::StartLoop("grind"), 0);
    // The music is held by two separate causes, the lost focus and PauseAll, and plays again only
    // when both are gone.
    Engine::EngineLoop::SendApplicationFocus(true);
    EXPECT_TRUE(fake->musicPaused) << "the advert still holds the music";
    Audio::ResumeAll();
    EXPECT_TRUE(Audio::paused());
    EXPECT_TRUE(fake->effectsPaused);
    RunFrames(60);  // paused time does not count: the skirt on 1 (0.3 s) is still playing
    Audio::ResumeAll();
    EXPECT_FALSE(fake->effectsPaused);
    EXPECT_FALSE(fake->musicPaused);
    // Channel 2 shows that gem and skirt still hold 0 and 1. Had the 60 paused frames counted, a
    // full second would have ended both and cutter would get 0.
    EXPECT_EQ(Audio::PlayEffect("cutter"), 2);
    Audio::ResumeAll();  // one too many: refused, nothing changes
    EXPECT_FALSE(Audio::paused());

    // Only real changes are logged. The second PauseAll, the first and the surplus ResumeAll, the
    // returning focus and the sounds refused during the pause leave no record.
    EXPECT_EQ(
        Records({"sound_started", "audio_paused", "audio_resumed"}),
        (std::vector<std::string>{"sound_started music_menu music", "sound_started gem 0",
                                  "audio_paused music", "sound_started skirt 1", "audio_paused all",
                                  "audio_resumed all", "sound_started cutter 2"}));
}

TEST_F(AudioTest, MusicFadesOutBeforeTheNextStartsAndIsNotRestarted) {
    Audio::PlayMusic("music_menu");
    Audio::PlayMusic("music_menu");
    Audio::PlayMusic("music_run");
    // The repeated request for music_menu adds no call. The next track is loaded while the old one
    // fades, but its "music" call has to wait.
    EXPECT_EQ(fake->calls, (std::vector<std::string>{"load music_menu", "music music_menu",
                                                     "music fade", "load music_run"}));
    RunFrames(3);  // still fading
    EXPECT_EQ(fake->calls.back(), "load music_run");
    fake->musicPlaying = false;
    RunFrames(1);
    EXPECT_EQ(fake->calls.back(), "music music_run");

    // Music that cannot be played still ends the music before it.
    Audio::PlayMusic("damaged_music");
    fake->musicPlaying = false;
    RunFrames(2);
    EXPECT_EQ(fake->calls.back(), "load damaged_music");
    // The name asked for is kept as the current music even though its load failed.
    EXPECT_EQ(Audio::music(), "damaged_music");
}

TEST_F(AudioTest, VolumeAndMuteAreStoredAndComeBack) {
    Audio::SetVolume(0.25f);
    Audio::ToggleMute();
    EXPECT_EQ(fake->effectsLevel, 0.0f);
    EXPECT_EQ(Audio::PlayEffect("gem"), 0) << "muted sounds still start (and are logged)";

    // Closing the settings and starting Audio again stands in for a new run of the game, so the
    // values checked next must come from the store.
    Engine::Settings::Close();
    Start();
    EXPECT_TRUE(Audio::muted());
    EXPECT_FLOAT_EQ(Audio::volume(), 0.25f);
    EXPECT_EQ(fake->effectsLevel, 0.0f);
    Audio::ToggleMute();
    EXPECT_FLOAT_EQ(fake->effectsLevel, 0.25f);

    // A run muted from the command line leaves the stored choice alone.
    Audio::MuteForThisRun();
    EXPECT_EQ(fake->effectsLevel, 0.0f);
    Engine::Settings::Close();
    Start();
    // The stored choice is the unmuted state left by the last ToggleMute, not the mute of the run
    // before.
    EXPECT_FALSE(Audio::muted());

    // Stored values out of range (the store is a file a user can edit) and bad calls.
    struct Case {
        float stored;
        float used;
    };
    for (Case c : {Case{1.5f, 1.0f}, Case{-2.0f, 0.0f}, Case{0.75f, 0.75f}}) {
        SCOPED_TRACE(c.stored);
        Engine::Settings::SetFloat(Audio::kVolumeKey, c.stored);
        Start();
        EXPECT_FLOAT_EQ(Audio::volume(), c.used);
    }
    Audio::SetVolume(0.5f);
    // NaN fails every comparison, so an ordinary clamp would let it through. The call has to be
    // ignored, leaving 0.5.
    Audio::SetVolume(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(Audio::volume(), 0.5f);
    Audio::SetVolume(3.0f);
    // The limit is applied before storing: 3.0 is saved as 1.0.
    EXPECT_FLOAT_EQ(Engine::Settings::GetFloat(Audio::kVolumeKey), 1.0f);
}

TEST_F(AudioTest, ABadFileIsReportedOnceAndStaysSilent) {
    BillowTest::LogCapture console;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Audio::PlayEffect("damaged"), -1);
        EXPECT_EQ(Audio::PlayEffect("missing"), -1);
    }
    EXPECT_EQ(Audio::PlayEffect("gem"), 0);
    EXPECT_EQ(std::count(fake->calls.begin(), fake->calls.end(), "load damaged"), 1);
    // Six failing calls give two warnings, one for each name. The failure is remembered, so
    // "damaged" is also loaded just once.
    EXPECT_EQ(console.Count(Engine::LogLevel::Warning), 2u);
    EXPECT_TRUE(console.Contains(Engine::LogLevel::Warning, "'missing'"));
    EXPECT_EQ(Records({"sound_error", "sound_started"}),
              (std::vector<std::string>{"sound_error damaged", "sound_error missing",
                                        "sound_started gem 0"}));
    // Preloading counts the good effects only and leaves music for its first use.
    Audio::ClearCache();
    // Ten files exist. The two damaged ones cannot load and music_menu and music_run are not
    // counted, which leaves button, gem, skirt, cutter, win and grind.
    EXPECT_EQ(Audio::PreloadAll(), 6);
}

TEST_F(AudioTest, ALostDeviceIsReportedOnceAndTheGameGoesOn) {
    BillowTest::LogCapture console;
    fake->lose = true;
    // Several frames run so that a warning repeated on each frame would show in the count.
    RunFrames(5);
    EXPECT_EQ(Audio::PlayEffect("gem"), 0);
    EXPECT_EQ(console.Count(Engine::LogLevel::Warning), 1u);
    EXPECT_TRUE(console.Contains(Engine::LogLevel::Warning, "unplugged"));
}

TEST_F(AudioTest, WithoutABackendTheSameCallsAreLogged) {
    Audio::Init(nullptr);
    Audio::PlayMusic("music_run");
    EXPECT_EQ(Audio::PlayEffect("gem"), 0);
    int loop = Audio::StartLoop("grind");
    EXPECT_GT(loop, 0);
    Audio::PauseAll();
    Audio::ResumeAll();
    Audio::StopLoop(loop);
    Audio::ToggleMute();
    EXPECT_EQ(Audio::PlayEffect("missing"), -1);
    // Both gem and grind get channel 0 although no frame ran between them. With the fake, gem
    // would hold that channel for 0.2 s and grind would get 1.
    EXPECT_EQ(Records({"sound_started", "audio_paused", "audio_resumed", "sound_error"}),
              (std::vector<std::string>{"sound_started music_run music", "sound_started gem 0",
                                        "sound_started grind 0", "audio_paused all",
                                        "audio_resumed all", "sound_error missing"}));
}

TEST_F(AudioTest, AButtonPressPlaysItsClickUnlessItHasNone) {
    auto* button = Engine::GameObject::Create("Play")->AddComponent<Engine::Button>();
    button->Press();
    button->clickSound = "";
    button->Press();
    button->clickSound = "gem";
    button->SetInteractable(false);
    button->Press();
    // The single record belongs to the first press. The last one is silent despite its "gem" sound
    // because the button is not interactable.
    EXPECT_EQ(Records({"sound_started"}), (std::vector<std::string>{"sound_started button 0"}));
}

}  // namespace
