// The video player on clips made by tools/creatives: the same clock, frame numbers and events
// whether pictures are decoded (a window) or not (headless), and broken files that fail once.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/render/Texture.h"
#include "engine/video/VideoPlayer.h"
#include "support/EngineFixture.h"
#include "support/LogCapture.h"

using namespace Engine;

namespace {

std::string Creative(const std::string& name) {
    return std::string(BILLOW_BINARY_DIR) + "/creatives/" + name;
}

struct Mode {
    const char* name;
    bool decodePictures;
};
// The names become the last part of each test's name, so they must be unique and contain only
// letters, digits and underscores.
const Mode kModes[] = {{"Decoding", true}, {"Headless", false}};

class VideoPlayerTest : public BillowTest::EngineFixture,
                        public ::testing::WithParamInterface<Mode> {
protected:
    // Play is left to the caller, so a test can still change settings first. Both handlers are
    // attached before that, so an error raised inside Play itself is also recorded. They capture
    // the fixture, whose counters are shared by every player a test makes.
    VideoPlayer* MakePlayer(const std::string& file) {
        auto* player = GameObject::Create("Square")->AddComponent<VideoPlayer>();
        player->decodePictures = GetParam().decodePictures;
        player->url = Creative(file);
        player->targetTexture = texture;
        player->loopPointReached.Add([this](VideoPlayer&) { ++ends; });
        player->errorReceived.Add(
            [this](VideoPlayer&, const std::string& e) { errors.push_back(e); });
        return player;
    }
    // Starts at 2x2, a size the 64x64 clip does not have, so the width alone tells whether
    // playback wrote a picture into it.
    std::shared_ptr<Texture> texture = std::make_shared<Texture>(2, 2, Color::Black());
    int ends = 0;
    std::vector<std::string> errors;
};

TEST_P(VideoPlayerTest, PlaysEveryFrameOnTheGameClockAndEndsOnce) {
    VideoPlayer* player = MakePlayer("square-1s.mp4");
    ASSERT_TRUE(player->Play()) << player->lastError();
    EXPECT_EQ(player->info().width, 64);
    EXPECT_EQ(player->info().height, 64);
    EXPECT_EQ(player->info().frameCount, 30);
    EXPECT_DOUBLE_EQ(player->info().frameRate, 30.0);
    EXPECT_NEAR(player->info().length, 1.0, 1e-9);
    EXPECT_EQ(player->frame(), 0);

    // 1/60 s a frame: the clip's frame 14 is due at 14/30 s, i.e. after 28 game frames.
    RunFrames(28);
    EXPECT_EQ(player->frame(), 14);
    // 28 + 31 = 59 game frames, or 59/60 s, one step short of the clip's one second. The single
    // frame after these checks completes it.
    RunFrames(31);
    EXPECT_EQ(ends, 0) << "the end came before the clip's length";
    EXPECT_TRUE(player->isPlaying());
    RunFrames(1);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->framesShown(), 30);
    EXPECT_EQ(player->frame(), 29);
    // Half a second more, in which a player that went on counting after its end would show itself.
    RunFrames(30);
    EXPECT_EQ(ends, 1) << "a stopped player raised the end again";
    EXPECT_TRUE(errors.empty());

    if (GetParam().decodePictures) {
        ASSERT_EQ(texture->width(), 64);
        std::set<uint32_t> colours;
        for (int y = 0; y < 64; y += 4)
            for (int x = 0; x < 64; x += 4) {
                // Rows are 64 pixels of 4 bytes. Stepping by 4 both ways takes 16 x 16 = 256
                // samples.
                const uint8_t* p = &texture->pixels()[(y * 64 + x) * 4];
                colours.insert(p[0] << 16 | p[1] << 8 | p[2]);
            }
        EXPECT_GT(colours.size(), 4u) << "the test pattern did not reach the texture";
    } else {
        EXPECT_EQ(texture->width(), 2) << "headless playback touched the texture";
    }
}

TEST_P(VideoPlayerTest, LoopingRaisesTheEndEveryPassAndStartsOver) {
    VideoPlayer* player = MakePlayer("square-1s.mp4");
    player->isLooping = true;
    ASSERT_TRUE(player->Play());
    // 120 game frames are 2 s, two full passes. The third pass has already shown its frame 0, so
    // framesShown is 30 + 30 + 1 = 61.
    RunFrames(120);
    EXPECT_EQ(ends, 2);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(player->frame(), 0);
    EXPECT_EQ(player->framesShown(), 61);
    // A handler that stops the player ends the loop there.
    player->loopPointReached.Add([](VideoPlayer& p) { p.Stop(); });
    RunFrames(60);
    EXPECT_EQ(ends, 3);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(player->isPrepared());
}

TEST_P(VideoPlayerTest, FilesThatCannotBePlayedFailOnceAndStop) {
    BillowTest::LogCapture logs(BillowTest::LogCapture::kQuiet);
    for (const char* file : {"square-truncated.mp4", "not-a-video.mp4", "missing.mp4"}) {
        SCOPED_TRACE(file);
        // The fixture serves all three files, so the errors of the previous one must go first. The
        // end counter is not reset because it has to stay 0 throughout.
        errors.clear();
        VideoPlayer* player = MakePlayer(file);
        EXPECT_FALSE(player->Play());
        // Another 1.5 s of game time, so an error raised again on a later frame would be counted
        // too.
        RunFrames(90);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_FALSE(errors[0].empty());
        EXPECT_EQ(player->lastError(), errors[0]);
        EXPECT_FALSE(player->isPlaying());
        EXPECT_EQ(ends, 0);
        // The log is not cleared between files. Searching for the file's own name keeps the
        // earlier reports out of the count.
        EXPECT_EQ(logs.Count(Engine::LogLevel::Error, file), 1u) << "reported once";
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, VideoPlayerTest, ::testing::ValuesIn(kModes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
