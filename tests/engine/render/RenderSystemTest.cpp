/*
 * Builds small scenes and checks what the render system gathers into a RenderFrame: instance
 * batches, culling, fog and sky, particles, blob shadows and the reported statistics. The fixture
 * puts a tagged main camera into each scene, Add places one primitive with its material, and Build
 * gathers a frame directly without running the engine loop. Tests that depend on several frames,
 * such as the one about reporting a problem once, run the loop instead and read lastFrame() or
 * stats() from the shared RenderSystem instance.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/render/BlobShadow.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystemRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTestSupport.h"

using namespace Engine;

namespace {

class RenderSystemTest : public RenderTest::EngineFixture {
protected:
    // The base SetUp comes first because it resets the screen and the engine; the camera has to be
    // created in the state that leaves behind. From z = -10 it looks towards +z, so boxes at z = 0
    // and beyond are in front of it.
    void SetUp() override {
        EngineFixture::SetUp();
        GameObject* go = GameObject::Create("Main Camera");
        go->SetTag("MainCamera");
        go->transform()->SetPosition({0, 2, -10});
        camera = go->AddComponent<Camera>();
    }
    MeshRenderer* Add(const char* name, PrimitiveType type, std::shared_ptr<Material> m,
                      Vector3 pos = {}) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(pos);
        go->AddComponent<MeshFilter>()->SetPrimitive(type);
        auto* r = go->AddComponent<MeshRenderer>();
        r->SetSharedMaterial(std::move(m));
        return r;
    }
    // Each call fills a new RenderFrame, so a second Build after a change cannot pass on data left
    // from the first.
    RenderFrame Build() {
        RenderFrame f;
        RenderSystem::Instance().BuildFrame(f);
        return f;
    }
    Camera* camera = nullptr;
};

TEST_F(RenderSystemTest, SameMaterialAndMeshBecomeOneBatch) {
    auto red = std::make_shared<Material>(), blue = std::make_shared<Material>();
    for (int i = 0; i < 10; ++i) Add("Red", PrimitiveType::Box, red, {float(i) - 5, 0, 20});
    for (int i = 0; i < 4; ++i) Add("Blue", PrimitiveType::Box, blue, {float(i), 1, 0});
    // Shares the red material but is added after the blue boxes, so the expected three batches
    // also show that grouping does not depend on equal objects being created in a row. The red box
    // batch holds 10 + 1 instances.
    auto* odd = Add("Odd", PrimitiveType::Box, red, {0, 0, 3});
    Add("Ball", PrimitiveType::Sphere, red, {0, 0, 4});
    RenderFrame f = Build();
    ASSERT_EQ(f.batches.size(), 3u) << "red boxes, blue boxes, red ball";
    uint32_t total = 0;
    for (auto& b : f.batches) total += b.instanceCount;
    EXPECT_EQ(total, 16u);
    EXPECT_EQ(f.instances.size(), 16u);

    // A per-object material splits its renderer out of the shared batch.
    odd->material()->SetColorMain(Color::Green());
    f = Build();
    EXPECT_EQ(f.batches.size(), 4u);
    // All 15 boxes (10 red, 4 blue, the odd one) still count after the split: a new batch changes
    // the number of draws, not of triangles.
    uint64_t boxTris = Mesh::GetPrimitive(PrimitiveType::Box)->triangleCount();
    uint64_t sphereTris = Mesh::GetPrimitive(PrimitiveType::Sphere)->triangleCount();
    EXPECT_EQ(f.TriangleCount(), 15 * boxTris + sphereTris + 1 /* sky */);
}

// Covers two ways to lack a mesh: a renderer with no MeshFilter beside it, and a MeshFilter that
// was given no primitive. Three frames run, yet each object may account for one line.
TEST_F(RenderSystemTest, MissingMeshIsReportedOnceWithTheObjectName) {
    GameObject* go = GameObject::Create("Broken Pillar");
    go->AddComponent<MeshRenderer>();
    auto* filter = GameObject::Create("Empty Filter")->AddComponent<MeshFilter>();
    filter->gameObject()->AddComponent<MeshRenderer>();
    // The null material is deliberate: a renderer without one is still drawn, unlike a renderer
    // without a mesh.
    Add("Fine", PrimitiveType::Box, nullptr);
    Frames(3);
    EXPECT_EQ(CountLines("Broken Pillar"), 1);
    EXPECT_EQ(CountLines("Empty Filter"), 1);
    const RenderFrame& f = RenderSystem::Instance().lastFrame();
    ASSERT_EQ(f.batches.size(), 1u) << "the broken ones are skipped, the good one drawn";
    EXPECT_EQ(f.batches[0].instanceCount, 1u);
}

TEST_F(RenderSystemTest, OnlyWhatTheCameraSeesIsGathered) {
    auto m = std::make_shared<Material>();
    Add("Ahead", PrimitiveType::Box, m, {0, 2, 10});
    Add("Behind", PrimitiveType::Box, m, {0, 2, -30});
    Add("Far left", PrimitiveType::Box, m, {-500, 2, 10});
    // Placed straight ahead, as is the disabled box below, so its position cannot be what keeps it
    // out; the layer mask has to.
    auto* hidden = Add("Other layer", PrimitiveType::Box, m, {0, 2, 5});
    hidden->gameObject()->SetLayer(5);
    camera->cullingMask = ~(1 << 5);
    auto* off = Add("Disabled", PrimitiveType::Box, m, {0, 2, 5});
    off->SetEnabled(false);
    RenderFrame f = Build();
    ASSERT_EQ(f.batches.size(), 1u);
    EXPECT_EQ(f.batches[0].instanceCount, 1u);
    // Counts the boxes behind and far to the left. Renderers dropped by layer or by being disabled
    // do not enter this number.
    EXPECT_EQ(RenderSystem::Instance().stats().culled, 2u);
}

TEST_F(RenderSystemTest, FogSkyAndLightComeFromTheSettings) {
    auto sky = std::make_shared<Material>(Shaders::Sky);
    sky->SetColor("_SkyGradientTop", Color::Blue());
    sky->SetColor("_SkyGradientBottom", Color::White());
    GameObject* env = GameObject::Create("Environment");
    auto* settings = env->AddComponent<SceneRenderSettings>();
    settings->fog = true;
    settings->fogColor = Color::Red();
    settings->fogStartDistance = 10;
    settings->fogEndDistance = 50;
    settings->skybox = sky;
    // The fields were filled in after the component was added, so they are handed over explicitly
    // before the frame is built.
    settings->Apply();
    RenderFrame f = Build();
    EXPECT_TRUE(f.fog);
    EXPECT_EQ(f.fogColor, Color::Red());
    EXPECT_FLOAT_EQ(f.fogEnd, 50);
    EXPECT_TRUE(f.drawSky);
    EXPECT_EQ(f.skyTop, Color::Blue());

    camera->clearFlags = CameraClearFlags::SolidColor;
    camera->backgroundColor = Color::Green();
    f = Build();
    EXPECT_FALSE(f.drawSky);
    EXPECT_EQ(f.clearColor, Color::Green());

    EngineLoop::Reset();  // a reset forgets the scene's settings
    EXPECT_FALSE(RenderSettings::fog);
    EXPECT_EQ(RenderSettings::skybox, nullptr);
}

// Stands in for a particle system: the renderer on the same object finds it through
// IParticleSource. The pointer it returns points into live, so it holds until that vector next
// changes.
class FakeParticles final : public Component, public IParticleSource {
public:
    std::vector<RenderParticle> live;
    const RenderParticle* RenderParticles() const override { return live.data(); }
    size_t RenderParticleCount() const override { return live.size(); }
};

TEST_F(RenderSystemTest, ParticlesAndShadowsAreGathered) {
    GameObject* fx = GameObject::Create("Sparkles");
    auto* src = fx->AddComponent<FakeParticles>();
    fx->AddComponent<ParticleSystemRenderer>();
    src->live = {{{0, 1, 0}, 0.2f, Color::White(), 0},
                 {{1, 1, 0}, 0.0f, Color::White(), 0},   // dead: no size
                 {{2, 1, 0}, 0.2f, Color::Clear(), 0}};  // faded out
    GameObject* body = GameObject::Create("Player");
    body->transform()->SetPosition({0, 3, 0});
    auto* shadow = body->AddComponent<BlobShadow>();
    // The body is at height 3 with the ground at 0, so opacity is scaled by 1 - 3/6 = 0.5.
    shadow->fadeHeight = 6;
    RenderFrame f = Build();
    ASSERT_EQ(f.particles.size(), 1u);
    ASSERT_EQ(f.shadows.size(), 1u);
    EXPECT_NEAR(f.shadows[0].center.y, 0.02f, 1e-4);
    EXPECT_NEAR(f.shadows[0].opacity, shadow->opacity * 0.5f, 1e-4) << "halfway to the fade height";

    BlobShadow::SetGroundProbe([](Vector3) { return std::optional<float>{}; });  // over a gap
    f = Build();
    EXPECT_TRUE(f.shadows.empty());
    // The probe is static and would outlive this test, so it is cleared for those that follow.
    BlobShadow::SetGroundProbe({});
}

TEST_F(RenderSystemTest, NullRendererReportsDrawCallsAndTriangles) {
    auto m = std::make_shared<Material>();
    for (int i = 0; i < 5; ++i) Add("Box", PrimitiveType::Box, m, {float(i), 0, 0});
    Frames(2);
    const RenderStats& s = RenderSystem::Instance().stats();
    EXPECT_EQ(s.drawCalls, 2u) << "one batch and the sky";
    // Two frames ran but five boxes are expected, not ten: the statistics describe one frame and
    // do not add up.
    EXPECT_EQ(s.triangles, 5 * Mesh::GetPrimitive(PrimitiveType::Box)->triangleCount() + 1);
    EXPECT_GE(s.cpuMs, 0);
}

}  // namespace
