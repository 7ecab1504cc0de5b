// --screen-tour: every screen saved at 540 x 960, and a few pixels of each where its own
// controls must show, so that a screen that draws nothing (or the wrong page) fails.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

#include "engine/render/Texture.h"
#include "support/Process.h"

namespace {

// Runs the built game once so that it walks through its own screens and saves each as a PNG, then
// judges the pictures in two passes. The first pass loads the twelve named files and checks their
// size and that enough different colours are drawn. The second looks up single pixels from a table
// of expected colours, which tells one page or control state from another. Both passes depend on
// the run having ended with exit code 0, and without a display the test is skipped.
bool HasDisplay() {
    const char* d = std::getenv("DISPLAY");
    return d && *d;
}

struct Sample {
    const char* shot;
    const char* what;
    // The coordinates hold only for a 540 x 960 picture, so the size check in the first pass must
    // stay in step with them.
    int x, y;  // pixels from the top left
    int r, g, b;
};

// Colours of the interface's faces (tools/make-ui.py), at their places on a 540 x 960 window.
const Sample kSamples[] = {
    {"01-start", "store button", 28, 865, 0x8E, 0x6B, 0xFF},
    {"01-start", "coin counter's coin", 345, 58, 0xFF, 0xBD, 0x29},
    {"02-store-skirts-cool", "skirts tab on", 150, 470, 0xFF, 0x6B, 0xA3},
    {"03-store-skirts-spicy", "unlock button", 155, 908, 0xFF, 0xCC, 0x40},
    {"04-store-styles-cool", "skirts tab off", 150, 470, 0xED, 0xE3, 0xF7},
    {"05-store-styles-spicy", "unlock button", 155, 908, 0xFF, 0xCC, 0x40},
    {"06-present-free", "open button", 270, 800, 0x4C, 0xCB, 0x74},
    {"07-present-special", "no thanks button", 180, 865, 0xB3, 0xA8, 0xC7},
    {"08-special-level", "star", 270, 355, 0xFF, 0xCC, 0x40},
    {"09-rate-me", "card", 270, 440, 0xFF, 0xFB, 0xF6},
    {"10-in-game", "coin counter's coin", 345, 58, 0xFF, 0xBD, 0x29},
    {"11-fail", "retry button", 130, 750, 0xFF, 0x6B, 0xA3},
    {"12-win", "next button", 270, 800, 0x4C, 0xCB, 0x74},
    {"12-win", "card", 270, 520, 0xFF, 0xFB, 0xF6},
};

TEST(ScreenTourScenario, EveryScreenIsSavedAndShowsItsControls) {
    if (!HasDisplay()) GTEST_SKIP() << "no display (run under xvfb-run, as scripts/test.sh does)";
    const std::string dir = BillowTest::MakeTempDir("billow-tour-");
    const std::string shots = BILLOW_BINARY_DIR "/visual/screens";
    // The pictures go to the build folder, while the settings go to a fresh temporary folder, so
    // no stored progress from an earlier run can change what the screens show.
    auto r = BillowTest::RunProcess(
        BILLOW_EXE,
        {"--screen-tour", shots, "--mute", "--speed", "max", "--data-dir", dir + "/data"}, 240);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const char* names[] = {"01-start",
                           "02-store-skirts-cool",
                           "03-store-skirts-spicy",
                           "04-store-styles-cool",
                           "05-store-styles-spicy",
                           "06-present-free",
                           "07-present-special",
                           "08-special-level",
                           "09-rate-me",
                           "10-in-game",
                           "11-fail",
                           "12-win"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        auto image = Engine::Texture::Load(shots + "/" + name + ".png");
        // This assertion ends the whole test at the first bad picture, whereas the size and colour
        // checks below let the remaining screens be examined too.
        ASSERT_FALSE(image->isPlaceholder());
        EXPECT_EQ(image->width(), 540);
        EXPECT_EQ(image->height(), 960);
        // Something is drawn: a screen of one or two flat colours is not a screen.
        std::set<uint32_t> colours;
        // Every 16th pixel both ways gives 34 x 60 = 2040 samples, enough to count colours without
        // reading the whole picture.
        for (int y = 0; y < image->height(); y += 16)
            for (int x = 0; x < image->width(); x += 16) {
                const Engine::Color c = image->GetPixel(x, y);
                // Each channel is cut to 0..31 and packed into 15 bits, so shades that differ only
                // slightly mostly count as one colour.
                colours.insert(uint32_t(c.r * 31) << 10 | uint32_t(c.g * 31) << 5 |
                               uint32_t(c.b * 31));
            }
        EXPECT_GT(colours.size(), 40u);
    }
    for (const Sample& s : kSamples) {
        SCOPED_TRACE(std::string(s.shot) + ": " + s.what);
        auto image = Engine::Texture::Load(shots + "/" + s.shot + ".png");
        const Engine::Color c = image->GetPixel(s.x, s.y);
        // The distance is that of the worst channel, in steps of 0..255. The skirts tab is 107 in
        // green when on and 227 when off, 120 apart, so the limit of 40 still tells the two apart.
        const float d =
            255.0f * std::max({std::fabs(c.r - s.r / 255.0f), std::fabs(c.g - s.g / 255.0f),
                               std::fabs(c.b - s.b / 255.0f)});
        EXPECT_LE(d, 40.0f) << "got " << c.r * 255 << ", " << c.g * 255 << ", " << c.b * 255;
    }
}

}  // namespace
