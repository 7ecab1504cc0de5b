// Per-frame costs of the user interface: emitting a screen of about 200 elements (layout,
// rich text, triangles) and routing the pointer (raycast, "is the pointer over the UI").
// An unchanged screen reuses what was worked out for it (UISystem, UIFingerprint): the plain
// figures are that case; the "Changed" ones change a label every time, so that everything is
// laid out and emitted again.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/Clock.h"
#include "engine/core/EngineLoop.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/render/RenderFrame.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIFactory.h"
#include "engine/ui/UISystem.h"

using namespace Engine;

namespace {

// A store-like screen at 540 × 960: a paged row of 4 grids of 8 tiles (picture, frame and
// price text each), tabs, buttons with labels, a coin counter and fill bars: 200 elements.
struct Screen200 {
    ManualClock clock;
    int elements = 0;
    Text* coins = nullptr;
    // A new coin count: the whole screen is laid out and emitted again.
    void Change(int64_t i) { coins->SetText("<sprite=0> " + std::to_string(i)); }
    Screen200() {
        EngineLoop::Reset();
        EngineLoop::SetClock(&clock);
        EngineLoop::SetFixedFrameTime(1.0 / 60.0);
        Screen::SetResolution(540, 960);
        SceneManager::CreateScene("Bench");
        Transform* root = UIFactory::CreateCanvas("Store")->transform();
        auto count = [&](int n) { elements += n; };
        UIFactory::CreateImage(root, "Background", {0, 0}, {1080, 1920}, Color(0.1f, 0.1f, 0.2f));
        count(1);
        coins =
            UIFactory::CreateText(root, "Coins", {300, 850}, {400, 100}, "<sprite=0> 12.5K", 60);
        count(1);
        auto* scroll =
            UIFactory::CreateScrollView(root, "Pages", {0, 0}, {1080, 1200}, {4 * 1080, 1200});
        count(2);
        UIFactory::AddHorizontalLayout(scroll->content.Get(), 0);
        for (int p = 0; p < 4; ++p) {
            auto* page =
                UIFactory::CreateRect(scroll->content->transform(), "Page", {0, 0}, {1080, 1200});
            UIFactory::AddGridLayout(page, {300, 300}, {30, 30}, 3);
            count(1);
            for (int i = 0; i < 8; ++i) {
                auto* tile = UIFactory::CreateButton(page->transform(), "Tile", {0, 0}, {300, 300},
                                                     "", Color(0.9f, 0.9f, 1));
                UIFactory::CreateImage(tile->transform(), "Picture", {0, 20}, {200, 200},
                                       Color(1, 0.6f, 0.7f));
                UIFactory::CreateText(tile->transform(), "Price", {0, -110}, {280, 60},
                                      "<color=#FFAD37>NEW</color> <sprite=0> 2250", 36);
                count(3);
            }
        }
        for (int i = 0; i < 4; ++i) {
            UIFactory::CreateToggle(root, "Tab", {-390 + 260.0f * i, 700}, {120, 120}, i == 0);
            count(2);
        }
        for (int i = 0; i < 30; ++i) {
            UIFactory::CreateButton(root, "Button", {-400 + 27.0f * i, -700}, {150, 80},
                                    "Go " + std::to_string(i));
            count(2);
        }
        for (int i = 0; i < 18; ++i) {
            UIFactory::CreateFillBar(root, "Bar", {0, -800 + 6.0f * i}, {900, 4}, Color::Green(),
                                     i / 18.0f);
            count(1);
        }
        EngineLoop::RunFrame();
    }
    ~Screen200() {
        EngineLoop::Reset();
        EngineLoop::SetClock(nullptr);
        EngineLoop::SetFixedFrameTime(0.0);
        Screen::Reset();
    }
};

void BM_UIBuildOverlay(benchmark::State& state) {
    Screen200 screen;
    RenderFrame frame;
    for (auto _ : state) {
        frame.uiVertices.clear();
        frame.uiCommands.clear();
        UISystem::Instance().BuildOverlay(frame);
        benchmark::DoNotOptimize(frame.uiVertices.data());
    }
    state.counters["elements"] = screen.elements;
    state.counters["triangles"] = double(frame.uiVertices.size() / 3);
    state.counters["commands"] = double(frame.uiCommands.size());
}
BENCHMARK(BM_UIBuildOverlay)->Unit(benchmark::kMicrosecond);

void BM_UIBuildOverlayChanged(benchmark::State& state) {
    Screen200 screen;
    RenderFrame frame;
    int64_t i = 0;
    for (auto _ : state) {
        screen.Change(++i);
        frame.uiVertices.clear();
        frame.uiCommands.clear();
        UISystem::Instance().BuildOverlay(frame);
        benchmark::DoNotOptimize(frame.uiVertices.data());
    }
}
BENCHMARK(BM_UIBuildOverlayChanged)->Unit(benchmark::kMicrosecond);

void BM_UIPointerOverUI(benchmark::State& state) {
    Screen200 screen;
    bool over = false;
    for (auto _ : state) {
        over = EventSystem::IsPointerOverGameObject({270, 480});
        benchmark::DoNotOptimize(over);
    }
    state.counters["over"] = over;
}
BENCHMARK(BM_UIPointerOverUI)->Unit(benchmark::kMicrosecond);

void BM_UIPointerOverUIChanged(benchmark::State& state) {
    Screen200 screen;
    int64_t i = 0;
    for (auto _ : state) {
        screen.Change(++i);
        benchmark::DoNotOptimize(EventSystem::IsPointerOverGameObject({270, 480}));
    }
}
BENCHMARK(BM_UIPointerOverUIChanged)->Unit(benchmark::kMicrosecond);

// A whole frame of the loop with the screen up and nothing pressed (layout, pointer, widgets'
// updates, overlay into the frame handed to the headless renderer).
void BM_UIIdleFrame(benchmark::State& state) {
    Screen200 screen;
    for (auto _ : state) EngineLoop::RunFrame();
}
BENCHMARK(BM_UIIdleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
