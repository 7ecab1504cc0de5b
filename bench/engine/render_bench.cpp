// Whole frames of a level-sized scene: about 600 mesh renderers along a 300 m track (shared
// materials and a character with its own copies), fog, sky, blob shadows, particles and a
// user interface of 200 elements, with the camera running down the track.
//
// BM_LevelFrame/OpenGL draws into a 540 × 960 window (vsync off) and waits for the GPU each
// frame, so its time is the full frame; run it under Xvfb for the software-GL figure:
//     xvfb-run -a -s "-screen 0 1280x1024x24" build/release/bin/engine_bench
//         --benchmark_filter=LevelFrame
// BM_LevelFrame/Null is the same frame headless: gathering without drawing.
//
// Counters: render_cpu_ms (gathering and submission in the render system, per frame),
// gl_submit_ms (the OpenGL backend's share of it), process_cpu_ms (CPU of every thread, the
// software rasteriser's workers included), draw_calls, triangles, meshes_drawn, ui_uploads
// (times a frame sent the interface's vertices to the GPU: 0 while the screen is unchanged).

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/Clock.h"
#include "engine/core/EngineLoop.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/render/BlobShadow.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystemRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/render/gl/GLRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIFactory.h"
#include "engine/window/Window.h"

using namespace Engine;

namespace {

struct Gpu {
    std::unique_ptr<Window> window;
    std::unique_ptr<GLRenderer> renderer;
    std::string error;
};

// One window for the whole program: benchmarks run their function several times.
Gpu& SharedGpu() {
    static Gpu gpu = [] {
        Gpu g;
        const char* d = std::getenv("DISPLAY");
        if (!d || !*d) {
            g.error = "no display: run under xvfb-run";
            return g;
        }
        WindowOptions o;
        o.title = "Billow render benchmark";
        o.vsync = false;
        o.resizable = false;
        g.window = Window::Create(o, &g.error);
        if (g.window)
            g.renderer = GLRenderer::Create([w = g.window.get()] { w->SwapBuffers(); }, &g.error);
        return g;
    }();
    return gpu;
}

class Sparks final : public Component, public IParticleSource {
public:
    std::vector<RenderParticle> particles;
    const RenderParticle* RenderParticles() const override { return particles.data(); }
    size_t RenderParticleCount() const override { return particles.size(); }
};

std::shared_ptr<Material> Lit(Color c) {
    auto m = std::make_shared<Material>(Shaders::Lit);
    m->SetColor(MaterialProps::BaseColor, c);
    return m;
}

GameObject* Shape(PrimitiveType type, Vector3 pos, Vector3 scale, std::shared_ptr<Material> m) {
    GameObject* go = GameObject::Create("Shape");
    go->transform()->SetPosition(pos);
    go->transform()->SetLocalScale(scale);
    go->AddComponent<MeshFilter>()->SetPrimitive(type);
    go->AddComponent<MeshRenderer>()->SetSharedMaterial(std::move(m));
    return go;
}

struct Level {
    ManualClock clock;
    Transform* camera = nullptr;
    Transform* runner = nullptr;
    int meshes = 0, uiElements = 0;

    // Gems are spheres of `gemSegments` segments (the shared sphere primitive has 24, 768
    // triangles; a cut stone of 8 segments has 96).
    explicit Level(int gemSegments) {
        EngineLoop::Reset();
        EngineLoop::SetClock(&clock);
        EngineLoop::SetFixedFrameTime(1.0 / 60.0);
        SceneManager::CreateScene("Level");
        BuildWorld(gemSegments);
        BuildUi();
        EngineLoop::RunFrame();  // Start calls, uploads and font atlases out of the way
    }
    ~Level() {
        EngineLoop::Reset();
        EngineLoop::SetClock(nullptr);
        EngineLoop::SetFixedFrameTime(0.0);
    }

    void BuildWorld(int gemSegments) {
        GameObject* cam = GameObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        auto* c = cam->AddComponent<Camera>();
        c->farClipPlane = 150;
        camera = cam->transform();
        GameObject* sun = GameObject::Create("Sun");
        sun->transform()->SetRotation(Quaternion::Euler(50, -30, 0));
        sun->AddComponent<Light>();
        auto sky = std::make_shared<Material>(Shaders::Sky);
        sky->SetColor(MaterialProps::SkyGradientTop, {0.3f, 0.5f, 0.9f});
        sky->SetColor(MaterialProps::SkyGradientBottom, {0.9f, 0.8f, 0.9f});
        RenderSettings::skybox = sky;
        RenderSettings::fog = true;
        RenderSettings::fogColor = {0.9f, 0.8f, 0.9f, 1};
        RenderSettings::fogStartDistance = 30;
        RenderSettings::fogEndDistance = 140;

        auto track = Lit({0.95f, 0.85f, 0.9f});
        auto side = Lit({0.6f, 0.4f, 0.8f});
        auto cutters = Lit({0.8f, 0.8f, 0.85f});
        auto fans = Lit({0.3f, 0.8f, 0.9f});
        auto pieces = Lit({1.0f, 0.4f, 0.6f});
        auto gems = Lit({0.2f, 0.9f, 0.4f});
        auto hoops = Lit({1.0f, 0.8f, 0.2f});
        auto trees = Lit({0.3f, 0.7f, 0.3f});
        const float length = 300;
        // 100 track segments and 100 side rails.
        for (int i = 0; i < 100; ++i) {
            float z = i * length / 100;
            Shape(PrimitiveType::Box, {0, -0.25f, z}, {6, 0.5f, 3.05f}, track);
            Shape(PrimitiveType::Box, {i % 2 ? 3.2f : -3.2f, 0.2f, z}, {0.3f, 0.4f, 3}, side);
        }
        // 200 obstacles and pick-ups, 160 gems, 20 hoops.
        for (int i = 0; i < 60; ++i)
            Shape(PrimitiveType::Cylinder, {float(i % 3 - 1) * 1.8f, 0.5f, 10.0f + i * 4.7f},
                  {0.6f, 1, 0.6f}, cutters);
        for (int i = 0; i < 40; ++i)
            Shape(PrimitiveType::Box, {float(i % 2) * 2 - 1, 0.1f, 14.0f + i * 7},
                  {1.5f, 0.2f, 1.5f}, fans);
        for (int i = 0; i < 100; ++i)
            Shape(PrimitiveType::Cone, {float(i % 5 - 2), 0.4f, 8.0f + i * 2.9f},
                  {0.5f, 0.8f, 0.5f}, pieces);
        auto gemMesh = Mesh::CreateSphere(0.5f, gemSegments, std::max(4, gemSegments * 2 / 3));
        for (int i = 0; i < 160; ++i)
            Shape(PrimitiveType::None, {std::sin(i * 0.3f) * 2, 0.6f, 5.0f + i * 1.8f},
                  {0.35f, 0.35f, 0.35f}, gems)
                ->GetComponent<MeshFilter>()
                ->SetSharedMesh(gemMesh);
        for (int i = 0; i < 20; ++i)
            Shape(PrimitiveType::Torus, {0, 3.0f + i * 0.8f, length - 20 + i}, {4, 4, 4}, hoops);
        // 100 trees beside the track.
        for (int i = 0; i < 100; ++i)
            Shape(PrimitiveType::Cone, {i % 2 ? 9.0f : -9.0f, 1.5f, i * 3.0f}, {2, 3, 2}, trees);
        meshes = 200 + 60 + 40 + 100 + 160 + 20 + 100;

        // The runner: 20 body parts, each with a material of its own (as a tinted skin has).
        GameObject* body = GameObject::Create("Runner");
        runner = body->transform();
        for (int i = 0; i < 20; ++i) {
            GameObject* part = Shape(i % 2 ? PrimitiveType::Capsule : PrimitiveType::Sphere,
                                     {std::cos(i * 0.7f) * 0.4f, 0.3f + i * 0.09f, 0},
                                     {0.3f, 0.3f, 0.3f}, Lit({1, 0.7f, 0.6f}));
            part->transform()->SetParent(runner, true);
            part->GetComponent<MeshRenderer>()->material()->SetFloat(MaterialProps::OverrideFlash,
                                                                     0.2f);
        }
        meshes += 20;
        body->AddComponent<BlobShadow>()->radius = 0.8f;
        for (int i = 0; i < 4; ++i) {
            GameObject* s = GameObject::Create("Shadowed");
            s->transform()->SetPosition({float(i) - 1.5f, 0.5f, 12.0f + i * 5});
            s->AddComponent<BlobShadow>();
        }
        GameObject* fx = GameObject::Create("Sparks");
        auto* sparks = fx->AddComponent<Sparks>();
        for (int i = 0; i < 300; ++i)
            sparks->particles.push_back(
                {{std::sin(i * 1.7f) * 2, 0.5f + (i % 10) * 0.2f, 4.0f + (i % 30) * 0.5f},
                 0.15f,
                 {1, 0.9f, 0.5f, 0.8f},
                 float(i * 13 % 360)});
        fx->AddComponent<ParticleSystemRenderer>();
    }

    void BuildUi() {
        Canvas* canvas = UIFactory::CreateCanvas("HUD");
        Transform* root = canvas->transform();
        // A store-like grid: 60 tiles, each a background, an icon and a price label.
        for (int i = 0; i < 60; ++i) {
            Vector2 p{-400.0f + (i % 6) * 160, 700.0f - (i / 6) * 150};
            UIFactory::CreateImage(root, "Tile", p, {140, 130}, {1, 1, 1, 0.8f});
            UIFactory::CreateImage(root, "Icon", p + Vector2{0, 15}, {70, 70},
                                   {0.9f, 0.4f, 0.6f, 1});
            UIFactory::CreateText(root, "Price", p + Vector2{0, -45}, {140, 40},
                                  "<sprite=0> " + std::to_string(250 * (i + 1)), 30,
                                  Color::Black());
        }
        // 20 more: fill bars and headings.
        for (int i = 0; i < 10; ++i)
            UIFactory::CreateFillBar(root, "Bar", {0, -800.0f + i * 40}, {900, 30},
                                     {0.3f, 0.8f, 0.4f, 1}, 0.1f * i);
        for (int i = 0; i < 10; ++i)
            UIFactory::CreateText(root, "Heading", {0, 880.0f - i * 12}, {1000, 60},
                                  "LEVEL <color=#FFAD37>" + std::to_string(i + 1) + "</color>", 48);
        uiElements = 200;
    }

    // The camera follows the runner down the track; wraps around so every frame is alike.
    void Step(int frame) {
        float z = float(frame % 1200) * 0.2f;
        runner->SetPosition({0, 0, z});
        camera->SetPositionAndRotation({0, 6, z - 9}, Quaternion::Euler(22, 0, 0));
    }
};

double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void RunLevel(benchmark::State& state, IRenderer* renderer, GLRenderer* gl) {
    RenderSystem::Instance().SetRenderer(renderer);
    {
        Level level(int(state.range(0)));
        double cpu = 0, submit = 0, draws = 0, tris = 0, drawn = 0;
        int frame = 0;
        const double cpuStart = ProcessCpuMs();
        const uint64_t uploadsStart = gl ? gl->uiUploads() : 0;
        for (auto _ : state) {
            level.Step(frame++);
            EngineLoop::RunFrame();
            if (gl) gl->Finish();
            const RenderStats& s = RenderSystem::Instance().stats();
            cpu += s.cpuMs;
            submit += gl ? gl->lastSubmitMs() : 0;
            draws += s.drawCalls;
            tris += double(s.triangles);
            drawn += s.meshRenderers;
        }
        const double n = double(state.iterations());
        state.counters["process_cpu_ms"] = (ProcessCpuMs() - cpuStart) / n;
        state.counters["render_cpu_ms"] = cpu / n;
        if (gl) {
            state.counters["gl_submit_ms"] = submit / n;
            state.counters["ui_uploads"] = double(gl->uiUploads() - uploadsStart) / n;
        }
        state.counters["draw_calls"] = draws / n;
        state.counters["triangles"] = tris / n;
        state.counters["meshes_drawn"] = drawn / n;
        state.counters["meshes"] = level.meshes;
        state.counters["ui_elements"] = level.uiElements;
    }
    RenderSystem::Instance().SetRenderer(nullptr);
}

void BM_LevelFrame_OpenGL(benchmark::State& state) {
    Gpu& gpu = SharedGpu();
    if (!gpu.renderer) {
        state.SkipWithError(("no OpenGL window: " + gpu.error).c_str());
        for (auto _ : state) {
        }
        return;
    }
    Screen::SetResolution(gpu.window->pixelWidth(), gpu.window->pixelHeight());
    RunLevel(state, gpu.renderer.get(), gpu.renderer.get());
}
BENCHMARK(BM_LevelFrame_OpenGL)
    ->Name("BM_LevelFrame/OpenGL")
    ->ArgName("gem_segments")
    ->Arg(8)
    ->Arg(24)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

void BM_LevelFrame_Null(benchmark::State& state) {
    Screen::SetResolution(Screen::kDefaultWidth, Screen::kDefaultHeight);
    RunLevel(state, nullptr, nullptr);
}
BENCHMARK(BM_LevelFrame_Null)
    ->Name("BM_LevelFrame/Null")
    ->ArgName("gem_segments")
    ->Arg(8)
    ->Unit(benchmark::kMillisecond);

}  // namespace
