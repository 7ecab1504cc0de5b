#pragma once
// A hidden window with the OpenGL renderer behind the render system, shared by a whole test
// suite, and a clean engine per test. Without a display every test is skipped with a message
// (the test command runs these under Xvfb).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Console.h"
#include "engine/core/EngineLoop.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/render/Texture.h"
#include "engine/render/gl/GLRenderer.h"
#include "engine/window/Window.h"
#include "support/LogCapture.h"

namespace VisualTest {

inline constexpr int kWidth = 360;
inline constexpr int kHeight = 640;

class VisualFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) {
            skipReason() = "no display (run under xvfb-run, as scripts/test.sh does)";
            return;
        }
        Engine::WindowOptions o;
        o.width = kWidth;
        o.height = kHeight;
        o.hidden = true;
        o.vsync = false;
        o.resizable = false;
        std::string why;
        window() = Engine::Window::Create(o, &why);
        if (window()) renderer() = Engine::GLRenderer::Create({}, &why);
        if (!renderer()) skipReason() = "no OpenGL 3.3 window: " + why;
    }
    static void TearDownTestSuite() {
        Engine::RenderSystem::Instance().SetRenderer(nullptr);
        renderer().reset();
        window().reset();
    }

    void SetUp() override {
        if (!skipReason().empty()) GTEST_SKIP() << skipReason();
        Engine::EngineLoop::Reset();
        Engine::EngineLoop::SetClock(&clock);
        Engine::EngineLoop::SetFixedFrameTime(1.0 / 60.0);
        Engine::Screen::SetResolution(window()->pixelWidth(), window()->pixelHeight());
        Engine::SceneManager::CreateScene("Visual");
        Engine::RenderSystem::Instance().SetRenderer(renderer().get());
        log.emplace();
    }
    void TearDown() override {
        if (!skipReason().empty()) return;
        log.reset();
        Engine::RenderSystem::Instance().SetRenderer(nullptr);
        Engine::EngineLoop::Reset();
        Engine::EngineLoop::SetClock(nullptr);
        Engine::Screen::Reset();
    }

    // The main camera clearing to a plain colour, for tests that draw the interface over it.
    static Engine::Camera* CreatePlainCamera(Engine::Color background) {
        Engine::GameObject* go = Engine::GameObject::Create("Main Camera");
        go->SetTag("MainCamera");
        auto* cam = go->AddComponent<Engine::Camera>();
        cam->clearFlags = Engine::CameraClearFlags::SolidColor;
        cam->backgroundColor = background;
        return cam;
    }

    // Runs `frames` frames and reads the last one back; also saves it as
    // <build>/visual/<name>.png for a person to look at.
    Engine::Texture Capture(const std::string& name, int frames = 1) {
        for (int i = 0; i < frames; ++i) Engine::EngineLoop::RunFrame();
        Engine::Texture image;
        EXPECT_TRUE(renderer()->ReadPixels(image));
        const std::string dir = BILLOW_BINARY_DIR "/visual";
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        pngPath = dir + "/" + name + ".png";
        EXPECT_TRUE(image.WritePng(pngPath)) << pngPath;
        return image;
    }

    // The colour at a screen point (pixels from the bottom left, as the engine counts).
    static Engine::Color At(const Engine::Texture& image, Engine::Vector2 screen) {
        int x = int(std::floor(screen.x));
        int y = image.height() - 1 - int(std::floor(screen.y));
        return image.GetPixel(x, y);
    }
    static Engine::Color At(const Engine::Texture& image, const Engine::Camera& cam,
                            Engine::Vector3 world) {
        Engine::Vector3 s = cam.WorldToScreenPoint(world);
        return At(image, {s.x, s.y});
    }

    int CountLines(std::string_view needle) const { return int(log->CountProblems(needle)); }
    std::vector<std::string> Problems() const { return log->Problems(); }

    static std::string& skipReason() {
        static std::string reason;
        return reason;
    }
    static std::unique_ptr<Engine::Window>& window() {
        static std::unique_ptr<Engine::Window> w;
        return w;
    }
    static std::unique_ptr<Engine::GLRenderer>& renderer() {
        static std::unique_ptr<Engine::GLRenderer> r;
        return r;
    }

    Engine::ManualClock clock;
    std::optional<BillowTest::LogCapture> log;  // while a test runs
    std::string pngPath;
};

// Colour distance in 0…255 units per channel, the largest of r, g, b.
inline float Distance(Engine::Color a, Engine::Color b) {
    return 255.0f * std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)});
}

inline ::testing::AssertionResult ColorNear(Engine::Color a, Engine::Color e, float tolerance) {
    if (Distance(a, e) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got (" << a.r * 255 << ", " << a.g * 255 << ", " << a.b * 255 << "), expected ("
           << e.r * 255 << ", " << e.g * 255 << ", " << e.b * 255 << ") within " << tolerance;
}

}  // namespace VisualTest

// Expects a pixel to be within `tolerance` (0…255 per channel) of a colour.
#define EXPECT_COLOR_NEAR(actual, expected, tolerance) \
    EXPECT_TRUE(::VisualTest::ColorNear((actual), (expected), (tolerance)))
