/*
 * Tests sound handling from raw WAV bytes up to the audio service playing through SDL_mixer on the
 * dummy driver. Wav builds good sounds in memory and With overwrites single header fields to
 * damage them; the header reader gets these bytes directly, while the backend loads them from
 * files in a temporary folder. Each fixture test opens its own backend and checks it against
 * SDL_mixer's global state, such as Mix_Playing. One test hands that backend over to Audio and
 * must reset the global engine paths afterwards. The last compares the shipped sounds with a new
 * run of the synthesiser.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/audio/WavHeader.h"
#include "engine/audio/sdl/MixerAudioBackend.h"
#include "engine/io/IoTestSupport.h"
#include "engine/io/Paths.h"
#include "engine/io/Settings.h"
#include "support/Process.h"

using Engine::Audio;
using Engine::MixerAudioBackend;

namespace {

const std::string kShipped = BILLOW_SOURCE_DIR "/content/sounds";

// Appends the low bytes of v, least significant first, as RIFF stores numbers: 22050 (0x5622) in 4
// bytes becomes 22 56 00 00 in hex.
void Put(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(char((v >> (8 * i)) & 0xff));
}

// A 16-bit PCM WAV of a sine tone.
std::string Wav(int rate, int channels, double seconds) {
    int frames = int(rate * seconds);
    uint32_t data = uint32_t(frames * channels * 2);
    std::string s = "RIFF";
    // The RIFF length leaves out its own 8-byte header: 4 bytes of "WAVE", 24 of format chunk and
    // 8 of data header make 36, plus the samples.
    Put(s, 36 + data, 4);
    s += "WAVEfmt ";
    Put(s, 16, 4);
    Put(s, 1, 2);
    Put(s, channels, 2);
    Put(s, rate, 4);
    Put(s, rate * channels * 2, 4);
    Put(s, channels * 2, 2);
    Put(s, 16, 2);
    s += "data";
    Put(s, data, 4);
    // The channels of a frame are interleaved and carry the same value. The mask drops the sign
    // bits that widening a negative sample adds.
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            Put(s, uint32_t(int16_t(8000 * std::sin(i * 0.05))) & 0xffff, 2);
    return s;
}

// `s` with the `bytes`-byte little-endian field at `at` set to `v`.
std::string With(std::string s, size_t at, uint32_t v, int bytes) {
    // Works on a copy, so one good file can serve many cases. The offsets used below are 4 RIFF
    // length, 16 format length, 20 encoding, 22 channels, 24 rate, 28 byte rate, 32 frame size, 34
    // bits and 40 data length.
    for (int i = 0; i < bytes; ++i) s[at + i] = char((v >> (8 * i)) & 0xff);
    return s;
}

std::optional<Engine::WavHeader> ReadWav(const std::string& file, std::string* error) {
    return Engine::WavHeader::Read(
        {reinterpret_cast<const unsigned char*>(file.data()), file.size()}, error);
}

// Whole files pass, whatever their layout; damage is named, with the words a reader looks for.
TEST(WavHeaderTest, AWholeFilePassesAndDamageIsNamed) {
    const std::string good = Wav(22050, 1, 0.2);  // fmt at 12, data at 36, samples at 44
    const uint32_t samples = uint32_t(good.size() - 44);
    std::string error;
    auto h = ReadWav(good, &error);
    ASSERT_TRUE(h) << error;
    EXPECT_EQ(h->encoding, Engine::WavHeader::kPcm);
    EXPECT_EQ(h->channels, 1);
    EXPECT_EQ(h->sampleRate, 22050u);
    EXPECT_EQ(h->dataOffset, 44u);
    EXPECT_EQ(h->dataBytes, samples);

    // A LIST chunk of odd length (with its pad byte) before the data, bytes after the RIFF
    // chunk, and an extensible header naming PCM.
    std::string list = "LIST" + std::string("\x03\0\0\0abc\0", 8);
    // The chunk takes 4 + 4 + 3 + 1 = 12 bytes, so the samples move from 44 to 56. A reader that
    // forgot the pad byte would look for "data" one byte early.
    std::string withList = With(good.substr(0, 36) + list + good.substr(36), 4,
                                uint32_t(good.size() + list.size() - 8), 4);
    // The format chunk grows from 16 to 40 bytes (0x28): the old fields with encoding 0xFFFE, then
    // 10 + 14 more bytes in which the real encoding, 1, follows the channel mask. That moves the
    // samples by 24. The explicit string lengths keep the zero bytes, at which a plain literal
    // would end.
    std::string extensible = good.substr(0, 16) + std::string("\x28\0\0\0", 4) +
                             With(good.substr(20, 16), 0, 0xFFFE, 2) +
                             std::string("\x16\0\x10\0\x04\0\0\0\x01\0", 10) +
                             std::string(14, '\0') + good.substr(36);
    extensible = With(extensible, 4, uint32_t(extensible.size() - 8), 4);
    for (auto& [name, file, dataOffset] : std::vector<std::tuple<const char*, std::string, int>>{
             {"list chunk", withList, 44 + 12},
             {"trailing bytes", good + "ID3 tag", 44},
             {"extensible", extensible, 44 + 24}}) {
        SCOPED_TRACE(name);
        auto read = ReadWav(file, &error);
        ASSERT_TRUE(read) << error;
        EXPECT_EQ(read->encoding, Engine::WavHeader::kPcm);
        EXPECT_EQ(read->dataOffset, uint64_t(dataOffset));
        EXPECT_EQ(read->dataBytes, samples);
    }

    // Each case breaks one rule and keeps the other lengths consistent where needed, so that the
    // intended check answers. For "data length grown" the data chunk claims 2 extra bytes but the
    // file gains only 1, and the RIFF length counts that one, so only the data chunk runs past the
    // end. The good file has 8820 sample bytes in frames of 2, so 8819 is not a whole number of
    // frames. Without a format chunk the file is 12 + 8 + samples bytes long, which makes the RIFF
    // length samples + 12.
    const std::vector<std::tuple<const char*, std::string, const char*>> damaged = {
        {"empty", "", "too short"},
        {"other container", "RIFX" + good.substr(4), "not a RIFF/WAVE"},
        {"cut in the samples", good.substr(0, good.size() / 2), "cut short"},
        {"RIFF length grown", With(good, 4, uint32_t(good.size()), 4), "cut short"},
        {"data length grown",
         With(With(good, 40, samples + 2, 4), 4, uint32_t(good.size() + 1 - 8), 4) + '\0',
         "'data' chunk"},
        {"data of half a frame", With(good, 40, samples - 1, 4), "whole number"},
        {"no channels", With(good, 22, 0, 2), "0 channels"},
        {"no sample rate", With(good, 24, 0, 4), "sample rate of 0"},
        {"12-bit samples", With(good, 34, 12, 2), "12 bits"},
        {"frame size", With(good, 32, 4, 2), "frames of 4 bytes"},
        {"byte rate", With(good, 28, 1234, 4), "1234 bytes a second"},
        {"unknown encoding", With(good, 20, 0x55, 2), "encoding 85"},
        {"short format chunk", With(good, 16, 14, 4), "14 bytes"},
        {"no data chunk", With(good.substr(0, 36), 4, 28, 4), "no sound data"},
        {"no format chunk", With(good.substr(0, 12) + good.substr(36), 4, samples + 12, 4),
         "no format chunk"},
    };
    for (auto& [name, file, words] : damaged) {
        SCOPED_TRACE(name);
        // Cleared so that words left by the previous case cannot satisfy the search.
        error.clear();
        EXPECT_FALSE(ReadWav(file, &error));
        EXPECT_NE(error.find(words), std::string::npos) << error;
    }
}

class MixerAudioBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string problem;
        backend = MixerAudioBackend::Open(true, &problem);
        // A fatal failure in SetUp keeps the test body from running, so the tests may use backend
        // without checking it.
        ASSERT_TRUE(backend) << problem;
        EXPECT_EQ(backend->driver(), "dummy");
    }
    // Declared before backend and therefore destroyed after it, so the folder outlives whatever
    // the backend still has open.
    BillowTest::TempDir dir;
    std::unique_ptr<MixerAudioBackend> backend;
};

TEST_F(MixerAudioBackendTest, EffectsLoadWithTheirLengthAndPlayOnTheirChannel) {
    struct Case {
        int rate, channels;
        double seconds;
    };
    for (Case c : {Case{22050, 1, 0.5}, Case{44100, 2, 0.25}, Case{48000, 1, 1.0}}) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " ch");
        std::string path = dir / "tone.wav";
        BillowTest::WriteFile(path, Wav(c.rate, c.channels, c.seconds));
        double seconds = 0;
        std::string error;
        int h = backend->LoadEffect(path, &seconds, &error);
        ASSERT_GE(h, 0) << error;
        // The length has to come out right for different rates and channel counts, within 2
        // milliseconds.
        EXPECT_NEAR(seconds, c.seconds, 0.002);
        backend->PlayEffect(5, h, false);
        EXPECT_TRUE(Mix_Playing(5));
        // With a fade of 0 the channel stops at once, so the next check needs no wait and the
        // effect is idle when it is freed.
        backend->StopChannel(5, 0);
        EXPECT_FALSE(Mix_Playing(5));
        backend->FreeEffect(h);
    }
}

TEST_F(MixerAudioBackendTest, DamagedFilesAreRefusedWithAReason) {
    std::string good = Wav(22050, 1, 0.2);
    // The cuts follow the header layout: 20 bytes end just before the encoding, 36 just before the
    // data chunk. The two-byte patches need their explicit length, or the zero byte would be lost
    // and the rest of the file would shift.
    const std::vector<std::pair<const char*, std::string>> files = {
        {"empty.wav", ""},
        {"text.wav", "this is not a sound"},
        {"header-only.wav", good.substr(0, 20)},
        {"no-data.wav", good.substr(0, 36)},
        {"bad-format.wav", good.substr(0, 20) + std::string("\x07\x00", 2) + good.substr(22)},
        {"zero-channels.wav", good.substr(0, 22) + std::string("\x00\x00", 2) + good.substr(24)},
        // SDL's loader alone plays these two.
        {"cut-short.wav", good.substr(0, good.size() - 100)},
        {"data-past-the-end.wav", With(good, 40, uint32_t(good.size()), 4)},
        {"ogg-garbage.ogg", "OggS" + std::string(200, '\x5a')},
        {"missing.wav", ""},
    };
    for (auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        std::string path = dir / name;
        if (std::string(name) != "missing.wav") BillowTest::WriteFile(path, bytes);
        double seconds = -1;
        std::string error;
        EXPECT_EQ(backend->LoadEffect(path, &seconds, &error), -1);
        EXPECT_FALSE(error.empty());
        error.clear();
        // The same bytes must also be refused as music, with a reason of its own, hence the
        // cleared error.
        EXPECT_EQ(backend->LoadMusic(path, &error), -1);
        EXPECT_FALSE(error.empty());
    }
}

TEST_F(MixerAudioBackendTest, PausedChannelsKeepTheirPlace) {
    std::string path = dir / "loop.wav";
    BillowTest::WriteFile(path, Wav(44100, 2, 0.5));
    double seconds = 0;
    std::string error;
    int fx = backend->LoadEffect(path, &seconds, &error);
    ASSERT_GE(fx, 0) << error;
    backend->PlayEffect(0, fx, true);
    backend->PlayEffect(1, fx, false);
    // The mixer marks a paused channel with SDL's tick count, so a pause in SDL's first
    // millisecond would not count as one.
    while (SDL_GetTicks() == 0) SDL_Delay(1);
    backend->PauseEffects(true);
    // Channel -1 asks about all channels at once and gives a count. A paused channel still counts
    // as playing, so both counts are 2.
    EXPECT_EQ(Mix_Paused(-1), 2);
    EXPECT_EQ(Mix_Playing(-1), 2);
    backend->PauseEffects(false);
    EXPECT_EQ(Mix_Paused(-1), 0);
    backend->SetVolumes(0.5f, 0.25f);
    // Volumes from 0 to 1 are scaled to SDL_mixer's range, and passing -1 as the volume only reads
    // it. With a maximum of 128, 0.5 gives 64 for effects and 0.25 gives 32 for music.
    EXPECT_EQ(Mix_Volume(0, -1), MIX_MAX_VOLUME / 2);
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME / 4);

    int music = backend->LoadMusic(kShipped + "/music_menu.ogg", &error);
    ASSERT_GE(music, 0) << error;
    backend->PlayMusic(music, 0);
    backend->PauseMusic(true);
    EXPECT_TRUE(Mix_PausedMusic());
    EXPECT_TRUE(backend->MusicPlaying());
    backend->PauseMusic(false);
    EXPECT_FALSE(Mix_PausedMusic());
    // Freeing music that is fading out on a paused device must not wait for the fade.
    backend->PauseMusic(true);
    backend->FadeOutMusic(5000);
    backend->FreeMusic(music);
    EXPECT_FALSE(backend->MusicPlaying());
}

TEST_F(MixerAudioBackendTest, ARemovedDeviceIsReportedOnce) {
    std::string why;
    EXPECT_FALSE(backend->TakeDeviceLost(&why));
    SDL_Event e{};
    e.type = SDL_AUDIODEVICEADDED;  // a new device is no loss
    // SDL copies the event into its queue, so the same variable can be changed and pushed again.
    SDL_PushEvent(&e);
    e.type = SDL_AUDIODEVICEREMOVED;
    e.adevice.iscapture = 1;  // nor is a microphone's going
    SDL_PushEvent(&e);
    EXPECT_FALSE(backend->TakeDeviceLost(&why));
    e.adevice.iscapture = 0;
    SDL_PushEvent(&e);
    EXPECT_TRUE(backend->TakeDeviceLost(&why));
    EXPECT_NE(why.find("dummy"), std::string::npos);
    // Taking the loss also clears it, so a caller polling regularly reacts once per removal.
    EXPECT_FALSE(backend->TakeDeviceLost(&why));
    // The event queue is shared by the whole process; leftovers could reach later tests.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

// The service on the real mixer: a damaged file among good ones costs only its own sound.
TEST_F(MixerAudioBackendTest, ADamagedFileDoesNotSilenceTheOthers) {
    Engine::Paths::SetDataPath(dir.path());
    Engine::Paths::SetPersistentDataPath(dir.path());
    BillowTest::WriteFile(dir / "sounds/gem.wav", Wav(22050, 1, 0.3));
    BillowTest::WriteFile(dir / "sounds/broken.wav", "RIFF\x10\0\0\0WAVEjunk");
    BillowTest::WriteFile(dir / "sounds/music_menu.ogg",
                          BillowTest::ReadFile(kShipped + "/music_menu.ogg"));
    // Ownership passes to Audio, so the fixture's backend is null from here on and playback is
    // checked through SDL_mixer itself.
    Audio::Init(std::move(backend));
    EXPECT_EQ(Audio::PreloadAll(), 1);
    EXPECT_EQ(Audio::PlayEffect("broken"), -1);
    int ch = Audio::PlayEffect("gem");
    // The refused effect before it took no channel, so the first one is still free.
    EXPECT_EQ(ch, 0);
    EXPECT_TRUE(Mix_Playing(ch));
    Audio::PlayMusic("music_menu");
    EXPECT_TRUE(Mix_PlayingMusic());
    Audio::Shutdown();
    Engine::Settings::Close();
    // The paths are global and point into this test's temporary folder, so they are reset once
    // Audio and Settings are closed.
    Engine::Paths::SetDataPath("");
    Engine::Paths::SetPersistentDataPath("");
}

}  // namespace

namespace {

// The shipped sounds are exactly what the synthesiser makes from its recipes (so a recipe is
// never changed without its file, and the tool gives the same bytes every time), and each
// decodes through the mixer.
TEST_F(MixerAudioBackendTest, ShippedSoundsAreTheSynthesisersAndAllDecode) {
    auto made = BillowTest::RunProcess(BILLOW_SFX_EXE, {dir.path()});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(kShipped))
        names.push_back(e.path().filename().string());
    std::vector<std::string> madeNames;
    for (auto& e : std::filesystem::directory_iterator(dir.path()))
        madeNames.push_back(e.path().filename().string());
    // Directory iteration has no fixed order. Comparing the sorted lists catches a missing file as
    // well as an extra one.
    std::sort(names.begin(), names.end());
    std::sort(madeNames.begin(), madeNames.end());
    EXPECT_EQ(names, madeNames);
    for (const std::string& n : names) {
        SCOPED_TRACE(n);
        // Compared inside EXPECT_TRUE so that a mismatch does not print two whole binary files.
        EXPECT_TRUE(BillowTest::ReadFile(kShipped + "/" + n) == BillowTest::ReadFile(dir / n));
        std::string error;
        double seconds = 0;
        // Effects and music go through different loaders; a file with another extension is only
        // compared byte for byte.
        if (n.ends_with(".wav")) {
            EXPECT_GE(backend->LoadEffect(kShipped + "/" + n, &seconds, &error), 0) << error;
            EXPECT_GT(seconds, 0.03);
        } else if (n.ends_with(".ogg")) {
            EXPECT_GE(backend->LoadMusic(kShipped + "/" + n, &error), 0) << error;
        }
    }
}

}  // namespace
