// An own interstitial as the desktop web view draws it: the host page's colours, its video
// playing, its button, and the close button that waits for its countdown.

#include <set>

#include <nlohmann/json.hpp>

#include "engine/ui/Button.h"

#include "platform/WebViewAdOverlay.h"
#include "visual/VisualFixture.h"

namespace VisualTest {
namespace {

using Engine::Color;
using Platform::WebViewAdOverlay;

class CrossPromoVisualTest : public VisualFixture {};

TEST_F(CrossPromoVisualTest, AnOwnInterstitialShowsThePagesCreativeWithItsVideo) {
    const std::string page =
        std::string(BILLOW_SOURCE_DIR) + "/tools/backend/example/creatives/pebble-hop-video.html";
    const std::string video = std::string(BILLOW_BINARY_DIR) + "/creatives/portrait-2s.mp4";
    WebViewAdOverlay* overlay = WebViewAdOverlay::Get();
    overlay->ShowFullscreen(WebViewAdOverlay::Kind::Interstitial, "visual-1", page,
                            nlohmann::json{{"$asset_path_0$", video}}.dump(), nullptr);
    ASSERT_EQ(overlay->fullscreenId(), "visual-1");
    Engine::Texture frame = Capture("crosspromo_interstitial", 30);

    const Color background(0x10 / 255.0f, 0x41 / 255.0f, 0x4a / 255.0f);  // data-background
    const Color accent(0x7e / 255.0f, 0xe0 / 255.0f, 0xc3 / 255.0f);      // data-accent
    const float w = static_cast<float>(frame.width()), h = static_cast<float>(frame.height());
    // The page's colour around everything.
    EXPECT_COLOR_NEAR(At(frame, {4, 4}), background, 6);
    EXPECT_COLOR_NEAR(At(frame, {w - 4, h / 2}), background, 6);
    // The "Play now" button in the page's accent colour, beside its label's edge.
    EXPECT_COLOR_NEAR(At(frame, {w * 0.5f - w * 0.25f, h * (0.5f - 700.0f / 1920.0f)}), accent, 12);
    // The video: the test pattern's many colours where the creative sits.
    std::set<uint32_t> colours;
    for (float y = h * 0.45f; y < h * 0.85f; y += 7)
        for (float x = w * 0.3f; x < w * 0.7f; x += 7) {
            Color c = At(frame, {x, y});
            colours.insert(uint32_t(c.r * 31) << 10 | uint32_t(c.g * 31) << 5 | uint32_t(c.b * 31));
        }
    EXPECT_GT(colours.size(), 12u) << "no video in " << pngPath;
    EXPECT_FALSE(overlay->closeButton()->interactable()) << "closable before its countdown";
}

}  // namespace
}  // namespace VisualTest
