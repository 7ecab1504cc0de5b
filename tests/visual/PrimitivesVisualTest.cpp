// Every primitive of the OpenGL renderer in one scene, read back and checked pixel by pixel:
// sky gradient, unlit and lit meshes, base map, flash override, fog, the missing-texture
// placeholder, an instanced batch, blob shadows, particles and raw user-interface triangles
// (textured, tinted and clipped) drawn on top.

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

#include "VisualFixture.h"
#include "engine/core/GameObject.h"
#include "engine/render/BlobShadow.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystemRenderer.h"
#include "engine/render/RenderSettings.h"

using namespace Engine;

namespace {

const Color kSkyTop{0.10f, 0.20f, 0.80f};
const Color kSkyBottom{0.95f, 0.60f, 0.20f};
// Unlike both sky colours and unlike the white box it covers, so a match can only come from the
// fog.
const Color kFog{0.55f, 0.25f, 0.75f};
const Color kGround{0.90f, 0.90f, 0.90f};
const Color kYellow{1, 1, 0};
const Color kCyan{0, 1, 1};

// Each call makes a new material. Objects meant to land in one instanced batch must be given the
// same returned pointer, as the cones and the twenty boxes are.
std::shared_ptr<Material> Unlit(Color c) {
    auto m = std::make_shared<Material>(Shaders::Unlit);
    m->SetColor(MaterialProps::BaseColor, c);
    return m;
}

// Pass PrimitiveType::None when the caller sets a mesh of its own on the MeshFilter afterwards.
GameObject* Shape(PrimitiveType type, Vector3 pos, Vector3 scale, std::shared_ptr<Material> m,
                  const char* name = "Shape") {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(pos);
    go->transform()->SetLocalScale(scale);
    go->AddComponent<MeshFilter>()->SetPrimitive(type);
    go->AddComponent<MeshRenderer>()->SetSharedMaterial(std::move(m));
    return go;
}

// Particles at fixed places: what a particle system hands the renderer.
class FixedParticles final : public Component, public IParticleSource {
public:
    std::vector<RenderParticle> particles;
    // Points into the vector, so particles must not be added or removed while the renderer still
    // uses the pointer.
    const RenderParticle* RenderParticles() const override { return particles.data(); }
    size_t RenderParticleCount() const override { return particles.size(); }
};

// Raw user-interface triangles, as the toolkit's canvas produces them.
class RawUi final : public IRenderOverlay {
public:
    struct Quad {
        Rect rect;
        Color color;
        // Not owned: the texture must outlive every frame drawn with this quad. Null gives a plain
        // coloured quad.
        const Texture* texture = nullptr;
        bool clip = false;
        Rect clipRect;
    };
    std::vector<Quad> quads;
    // Turns each quad into one draw command over six vertices of its own, in list order, so a
    // later quad is drawn over an earlier one.
    void BuildOverlay(RenderFrame& f) override {
        for (const Quad& q : quads) {
            // The first vertex is the buffer's size before this quad is added, so the command must
            // be built ahead of the insert. If the buffer starts empty, the third quad starts at
            // vertex 12.
            UIDrawCommand c{q.texture, q.clip, q.clipRect, uint32_t(f.uiVertices.size()), 6};
            const float x0 = q.rect.xMin(), x1 = q.rect.xMax(), y0 = q.rect.yMin(),
                        y1 = q.rect.yMax();
            // Image v runs down the image: the top edge of the quad takes v = 0.
            const UIVertex bl{{x0, y0}, {0, 1}, q.color}, br{{x1, y0}, {1, 1}, q.color},
                tr{{x1, y1}, {1, 0}, q.color}, tl{{x0, y1}, {0, 0}, q.color};
            // Two triangles that share the diagonal from bottom left to top right, both wound the
            // same way round.
            f.uiVertices.insert(f.uiVertices.end(), {bl, tl, tr, bl, tr, br});
            f.uiCommands.push_back(c);
        }
    }
};

class PrimitivesVisualTest : public VisualTest::VisualFixture {
protected:
    void SetUp() override {
        VisualFixture::SetUp();
        // A skip in the base SetUp returns only from that function, so this one has to stop by
        // itself before it builds a scene.
        if (IsSkipped()) return;
        GameObject* camGo = GameObject::Create("Main Camera");
        camGo->SetTag("MainCamera");
        // Tilted 15 degrees down from a height of 4, the centre of the view meets the ground 4 /
        // tan(15°) = 14.9 units ahead, at about z = 4.9. That is nearly the middle of the ground
        // plane.
        camGo->transform()->SetPositionAndRotation({0, 4, -10}, Quaternion::Euler(15, 0, 0));
        cam = camGo->AddComponent<Camera>();
        cam->clearFlags = CameraClearFlags::Skybox;
        // Has to reach past the box in the fog, which stands about 130 units from the camera.
        cam->farClipPlane = 200;
        auto sky = std::make_shared<Material>(Shaders::Sky);
        sky->SetColor(MaterialProps::SkyGradientTop, kSkyTop);
        sky->SetColor(MaterialProps::SkyGradientBottom, kSkyBottom);
        RenderSettings::skybox = sky;

        GameObject* sun = GameObject::Create("Sun");
        sun->transform()->SetRotation(Quaternion::Euler(90, 0, 0));  // straight down
        sun->AddComponent<Light>();
        // The level that surfaces facing away from the sun keep; the limits for the capsule's
        // underside depend on it.
        RenderSettings::ambientLight = {0.3f, 0.3f, 0.3f, 1};
    }
    void TearDown() override {
        // The render system was given a raw pointer, and the fixture's members are destroyed only
        // after TearDown. The overlay must therefore be removed here. It stays null in tests that
        // add none.
        if (ui) RenderSystem::Instance().RemoveOverlay(ui.get());
        VisualFixture::TearDown();
    }
    Camera* cam = nullptr;
    std::unique_ptr<RawUi> ui;
};

TEST_F(PrimitivesVisualTest, SceneWithEveryPrimitive) {
    Shape(PrimitiveType::Plane, {0, 0, 5}, {3, 1, 3}, Unlit(kGround), "Ground");
    Shape(PrimitiveType::Box, {-3, 1, 2}, {1.5f, 1.5f, 1.5f}, Unlit(Color::Red()), "Red box");
    Shape(PrimitiveType::Sphere, {0, 1, 2}, {1.5f, 1.5f, 1.5f}, Unlit(Color::Green()),
          "Green sphere");

    // Base map: a blue image on a white material.
    auto blueMap = std::make_shared<Material>(Shaders::Unlit);
    blueMap->SetTexture(MaterialProps::BaseMap, Texture::Solid(Color::Blue()));
    Shape(PrimitiveType::Box, {3, 1, 2}, {1.5f, 1.5f, 1.5f}, blueMap, "Textured box");

    // Flash override: a dark box fully flashed to white.
    auto flashed = Unlit({0.2f, 0.1f, 0.0f});
    flashed->SetFloat(MaterialProps::OverrideFlash, 1.0f);
    Shape(PrimitiveType::Cylinder, {-3, 3.5f, 7}, {1.5f, 1, 1.5f}, flashed, "Flashed");

    // A lit white capsule under a sun shining straight down: top bright, bottom at ambient.
    auto lit = std::make_shared<Material>(Shaders::Lit);
    Shape(PrimitiveType::Capsule, {3, 3.5f, 7}, {1.5f, 1, 1.5f}, lit, "Lit capsule");

    // A missing image: logged once, drawn as magenta checks.
    auto missing = std::make_shared<Material>(Shaders::Unlit);
    missing->SetTexture(MaterialProps::BaseMap, Texture::Load("/no/such/texture.png"));
    Shape(PrimitiveType::Box, {0, 3.5f, 7}, {1.5f, 1.5f, 1.5f}, missing, "Missing texture");

    // An instanced row of cones sharing one material and mesh.
    auto row = Unlit(kYellow);
    // The cones stand at x = -4.5, -2.7, -0.9, 0.9, 2.7 and 4.5. The check further down samples
    // the third.
    for (int i = 0; i < 6; ++i)
        Shape(PrimitiveType::Cone, {-4.5f + i * 1.8f, 6.5f, 11}, {0.8f, 1, 0.8f}, row, "Cone");

    // Far away in thick fog: only the fog colour is left.
    RenderSettings::fog = true;
    RenderSettings::fogColor = kFog;
    // The shapes at z = 2 and z = 7 are less than 20 units from the camera and keep their exact
    // colours. The white box begins at z = 114, far beyond the end distance of 60.
    RenderSettings::fogStartDistance = 20;
    RenderSettings::fogEndDistance = 60;
    Shape(PrimitiveType::Box, {-25, 20, 120}, {12, 12, 12}, Unlit(Color::White()), "In the fog");

    // A blob shadow on the ground under a hovering object.
    GameObject* hover = GameObject::Create("Hovering");
    hover->transform()->SetPosition({0, 1.0f, -2.5f});
    BlobShadow* shadow = hover->AddComponent<BlobShadow>();
    shadow->radius = 1.0f;
    shadow->opacity = 0.8f;

    // One large cyan particle.
    GameObject* sparks = GameObject::Create("Sparks");
    auto* src = sparks->AddComponent<FixedParticles>();
    src->particles.push_back(RenderParticle{{-3, 4.5f, 2}, 1.5f, kCyan, 0});
    sparks->AddComponent<ParticleSystemRenderer>();

    // User interface: a magenta bar over the red box, a two-colour image and a clipped quad.
    auto twoTone = std::make_shared<Texture>(2, 1, Color::Green());
    twoTone->SetPixel(1, 0, Color::Blue());
    // Point filtering keeps the border between the two texels sharp. Drawn from x = 20 to 100, the
    // colours meet at x = 60, and the samples at 40 and 80 fall in the middle of each half.
    twoTone->filterMode = FilterMode::Point;
    ui = std::make_unique<RawUi>();
    // The bar is 20 by 80 pixels, centred on the projected middle of the red box, so it lands
    // there whatever the camera's settings are.
    Vector3 redOnScreen = cam->WorldToScreenPoint({-3, 1, 2});
    ui->quads.push_back({{redOnScreen.x - 10, redOnScreen.y - 40, 20, 80}, Color::Magenta()});
    ui->quads.push_back({{20, 20, 80, 40}, Color::White(), twoTone.get()});
    // The quad covers x = 200 to 340, but the clip rectangle starts at 260. A sample at 300 must
    // be white and one at 230 must not.
    ui->quads.push_back({{200, 10, 140, 60}, {1, 1, 1, 1}, nullptr, true, Rect{260, 10, 80, 60}});
    // Half-transparent black over the ground: blended, not replaced.
    ui->quads.push_back({{140, 120, 40, 40}, {0, 0, 0, 0.5f}});
    RenderSystem::Instance().AddOverlay(ui.get());

    Texture image = Capture("primitives", 2);
    ASSERT_EQ(image.width(), VisualTest::kWidth);
    ASSERT_EQ(image.height(), VisualTest::kHeight);

    // Not blank: many colours in the frame.
    std::set<uint32_t> colours;
    // Four bytes a pixel, so this looks at every seventh pixel.
    for (size_t i = 0; i < image.pixels().size(); i += 4 * 7)
        colours.insert(uint32_t(image.pixels()[i]) << 16 | uint32_t(image.pixels()[i + 1]) << 8 |
                       image.pixels()[i + 2]);
    EXPECT_GT(colours.size(), 50u) << pngPath;

    {
        SCOPED_TRACE("sky: the colour follows the view's elevation, bottom colour at the horizon");
        // The gradient reaches the top colour at sin(elevation) = 0.4, with a square root ease.
        auto expected = [&](Vector2 screen) {
            // The factor 2.5 is 1 / 0.4. A ray with direction.y = 0.1 gives 0.25, whose square
            // root 0.5 is halfway between the two colours. Rays below the horizon clamp to 0 and
            // get the bottom colour.
            float up = std::clamp(cam->ScreenPointToRay(screen).direction.y * 2.5f, 0.0f, 1.0f);
            return Color::Lerp(kSkyBottom, kSkyTop, std::sqrt(up));
        };
        Vector2 topLeft{5, float(image.height()) - 1};
        EXPECT_COLOR_NEAR(At(image, topLeft), expected(topLeft), 6);
        Vector2 lower{5, image.height() * 0.85f};
        EXPECT_COLOR_NEAR(At(image, lower), expected(lower), 6);
        // Red falls from 0.95 at the horizon to 0.10 at the top, so the lower sample must be the
        // redder one. This also catches a gradient drawn upside down.
        EXPECT_GT(At(image, lower).r, At(image, topLeft).r + 0.05f);
    }
    SCOPED_TRACE(pngPath);
    // The sample points lie on or close to the side facing the camera: a box 1.5 deep at z = 2 has
    // its front at z = 1.25. This one is also off centre, because the magenta bar covers the
    // middle of the red box.
    EXPECT_COLOR_NEAR(At(image, *cam, {-3.3f, 0.8f, 1.25f}), Color::Red(), 3);
    EXPECT_COLOR_NEAR(At(image, *cam, {0, 1, 1.3f}), Color::Green(), 3);
    EXPECT_COLOR_NEAR(At(image, *cam, {3, 1, 1.25f}), Color::Blue(), 3);
    EXPECT_COLOR_NEAR(At(image, *cam, {-3, 3.5f, 6.25f}), Color::White(), 3);
    EXPECT_COLOR_NEAR(At(image, *cam, {-0.9f, 6.4f, 10.7f}), kYellow, 3) << "instanced cone";
    // The box is 12 deep around z = 120, so its front is at z = 114.
    EXPECT_COLOR_NEAR(At(image, *cam, {-25, 20, 114}), kFog, 3);
    EXPECT_COLOR_NEAR(At(image, *cam, {-3, 4.5f, 2}), kCyan, 12) << "particle centre";

    {
        SCOPED_TRACE("lit capsule: lit from above, ambient below");
        Color top = At(image, *cam, {3, 4.4f, 6.6f});
        // The underside faces away from the sun and should stay close to the ambient 0.3; the two
        // limits below leave room for shading on either side.
        Color bottom = At(image, *cam, {3, 2.6f, 6.4f});
        EXPECT_GT(top.r, 0.9f);
        EXPECT_LT(bottom.r, 0.5f);
        EXPECT_GT(bottom.r, 0.15f);
    }
    {
        SCOPED_TRACE("missing texture: magenta checks, reported once with its path");
        int magenta = 0;
        Vector3 c = cam->WorldToScreenPoint({0, 3.5f, 6.25f});
        // A grid of 9 x 9 = 81 samples around the middle of the front face. Only part of them can
        // be magenta, since the checks alternate with another colour.
        for (int dy = -8; dy <= 8; dy += 2)
            for (int dx = -8; dx <= 8; dx += 2)
                magenta +=
                    VisualTest::Distance(At(image, {c.x + dx, c.y + dy}), Color::Magenta()) < 10;
        EXPECT_GT(magenta, 5);
        EXPECT_EQ(CountLines("/no/such/texture.png"), 1);
    }
    {
        SCOPED_TRACE("blob shadow: the ground is darker under the object");
        Color under = At(image, *cam, {0, 0, -2.5f});
        // Same depth as the point under the object but 2.5 units to the side, outside the shadow's
        // radius of 1. It gives the unshaded ground to compare with.
        Color beside = At(image, *cam, {2.5f, 0, -2.5f});
        EXPECT_COLOR_NEAR(beside, kGround, 3);
        // Black at the full opacity of 0.8 would leave 0.2 of the ground's colour; the limit of
        // 0.45 allows for a softer shadow.
        EXPECT_LT(under.r, beside.r * 0.45f);
    }
    {
        SCOPED_TRACE("user interface on top of the scene");
        EXPECT_COLOR_NEAR(At(image, {redOnScreen.x, redOnScreen.y}), Color::Magenta(), 2);
        EXPECT_COLOR_NEAR(At(image, {40, 40}), Color::Green(), 2) << "left half of the image";
        EXPECT_COLOR_NEAR(At(image, {80, 40}), Color::Blue(), 2) << "right half of the image";
        EXPECT_COLOR_NEAR(At(image, {300, 40}), Color::White(), 2) << "inside the clip rect";
        EXPECT_GT(VisualTest::Distance(At(image, {230, 40}), Color::White()), 20)
            << "outside the clip rect";
        Color blended = At(image, {160, 140});
        // Twenty pixels to the right of the dark quad, which ends at x = 180, and on the same row,
        // so both samples have the same ground behind them.
        Color ground = At(image, {200, 140});
        EXPECT_NEAR(blended.r, ground.r * 0.5f, 0.03f) << "half-transparent black";
    }
}

TEST_F(PrimitivesVisualTest, StatisticsMatchTheSubmittedFrame) {
    auto shared = Unlit(Color::Red());
    // Five columns by four rows: i % 5 picks the column, i / 5 the row. With i = 7 the box stands
    // at x = -0.1, z = 4.5.
    for (int i = 0; i < 20; ++i)
        Shape(PrimitiveType::Box, {-4.5f + (i % 5) * 2.2f, 0.5f, 2.0f + (i / 5) * 2.5f},
              Vector3::One(), shared);
    Shape(PrimitiveType::Sphere, {0, 3, 2}, Vector3::One(), Unlit(Color::Blue()));
    Capture("statistics", 2);
    const RenderFrame& f = RenderSystem::Instance().lastFrame();
    ASSERT_EQ(f.batches.size(), 2u) << "twenty boxes of one material are one instanced batch";
    const RenderStats& s = RenderSystem::Instance().stats();
    EXPECT_EQ(s.drawCalls, f.DrawCallCount()) << "two batches and the sky";
    EXPECT_EQ(s.drawCalls, 3u);
    // 20 boxes of 12 triangles make 240, plus the sphere's own count, plus 1 for the sky, which is
    // drawn as a single triangle.
    EXPECT_EQ(s.triangles,
              20u * 12u + Mesh::GetPrimitive(PrimitiveType::Sphere)->triangleCount() + 1u);
    EXPECT_GT(s.cpuMs, 0.0);
}

TEST_F(PrimitivesVisualTest, BlendedObjectsDrawFarToNear) {
    // Whichever of the two is nearer must end up on top, whatever order the batches come in.
    for (bool redNear : {true, false}) {
        SCOPED_TRACE(redNear ? "red in front" : "blue in front");
        // At 0.6 alpha the nearer quad gives 0.6 of its colour and the farther one 0.6 x 0.4 =
        // 0.24. The sky's bottom colour behind them adds 0.16 of itself, which favours red by
        // 0.12. So red in front leads by about 0.48 and blue by about 0.24, both above the 0.2
        // asked for.
        auto red = Unlit({1, 0, 0, 0.6f});
        auto blue = Unlit({0, 0, 1, 0.6f});
        // Both share one queue, so the queue cannot settle the order and only the distance is left
        // to decide it.
        red->renderQueue = blue->renderQueue = 3000;
        GameObject* a = Shape(PrimitiveType::Quad, {0, 2, redNear ? 0.0f : 3.0f}, {3, 3, 1}, red);
        GameObject* b = Shape(PrimitiveType::Quad, {0, 2, redNear ? 3.0f : 0.0f}, {3, 3, 1}, blue);
        Color c = At(Capture(redNear ? "blend-red-front" : "blend-blue-front"), *cam, {0, 2, 0});
        if (redNear)
            EXPECT_GT(c.r, c.b + 0.2f) << pngPath;
        else
            EXPECT_GT(c.b, c.r + 0.2f) << pngPath;
        Object::Destroy(a);
        Object::Destroy(b);
        // One more frame lets the destruction take effect, so these quads are not in the next
        // picture.
        EngineLoop::RunFrame();
    }
}

// Images the GPU cannot take: none at all, and one wider than any driver allows.
TEST_F(PrimitivesVisualTest, UnusableTexturesDrawThePlaceholderAndAreReportedOnce) {
    struct Case {
        const char* path;
        int width, height;
        // Text that the single log line about this texture has to contain.
        const char* reason;
    };
    // 1 << 16 is 65536 pixels. With a height of 1 the image still takes only 256 KB.
    for (const Case& c : {Case{"textures/Empty.png", 0, 0, "has no pixels"},
                          Case{"textures/Huge.png", 1 << 16, 1, "larger than"}}) {
        SCOPED_TRACE(c.path);
        // Each case counts its own reports from an empty log.
        log->Clear();
        auto tex = std::make_shared<Texture>(c.width, c.height, Color::Green());
        tex->SetPath(c.path);
        auto m = std::make_shared<Material>(Shaders::Unlit);
        m->SetTexture(MaterialProps::BaseMap, tex);
        GameObject* big = Shape(PrimitiveType::Box, {0, 1, 2}, {3, 3, 3}, m);
        // A second user of the same material: the fault must still be reported once, not once for
        // each object.
        GameObject* small = Shape(PrimitiveType::Box, {3, 1, 2}, {1, 1, 1}, m);
        Texture image = Capture(std::string("unusable-") + std::to_string(c.width), 3);
        int magenta = 0, black = 0;
        // The big box is 3 deep around z = 2, so its front face is at z = 0.5.
        Vector3 p = cam->WorldToScreenPoint({0, 1, 0.5f});
        // 21 x 21 = 441 samples over 40 pixels each way, wide enough to meet both colours of the
        // placeholder. The texture's own green counts for neither.
        for (int dy = -20; dy <= 20; dy += 2)
            for (int dx = -20; dx <= 20; dx += 2) {
                Color px = At(image, {p.x + dx, p.y + dy});
                magenta += VisualTest::Distance(px, Color::Magenta()) < 10;
                black += VisualTest::Distance(px, Color::Black()) < 10;
            }
        EXPECT_GT(magenta, 20) << pngPath;
        EXPECT_GT(black, 20) << pngPath;
        EXPECT_EQ(CountLines(c.path), 1);
        EXPECT_EQ(CountLines(c.reason), 1);
        EXPECT_EQ(CountLines("OpenGL error"), 0);
        Object::Destroy(big);
        Object::Destroy(small);
        EngineLoop::RunFrame();
    }
}

TEST_F(PrimitivesVisualTest, MeshWithIndicesPastItsVerticesIsSkippedAndReportedOnce) {
    auto broken = Mesh::CreateBox();
    broken->SetName("BrokenBox");
    // One index now points 100 places past the end of the vertex list, while the rest of the mesh
    // stays valid.
    broken->indices[4] = uint32_t(broken->vertices.size()) + 100;
    broken->MarkChanged();
    GameObject* go = Shape(PrimitiveType::None, {-2, 1, 2}, {2, 2, 2}, Unlit(Color::Green()));
    go->GetComponent<MeshFilter>()->SetSharedMesh(broken);
    Shape(PrimitiveType::Box, {2, 1, 2}, {2, 2, 2}, Unlit(Color::Red()));
    Texture image = Capture("broken-mesh", 3);
    // The front of a box 2 deep at z = 2 is at z = 1. Green there would mean that the broken mesh
    // was drawn after all.
    EXPECT_GT(VisualTest::Distance(At(image, *cam, {-2, 1, 1}), Color::Green()), 100) << pngPath;
    EXPECT_COLOR_NEAR(At(image, *cam, {2, 1, 1}), Color::Red(), 2) << "the rest still draws";
    EXPECT_EQ(CountLines("BrokenBox"), 1);
    EXPECT_EQ(CountLines("OpenGL error"), 0);
}

TEST_F(PrimitivesVisualTest, ChangedMeshAndTextureAreUploadedAgain) {
    auto tex = std::make_shared<Texture>(1, 1, Color::Red());
    tex->filterMode = FilterMode::Point;
    auto m = std::make_shared<Material>(Shaders::Unlit);
    m->SetTexture(MaterialProps::BaseMap, tex);
    auto mesh = Mesh::CreateBox();
    GameObject* go = Shape(PrimitiveType::None, {0, 1, 2}, {2, 2, 2}, m);
    go->GetComponent<MeshFilter>()->SetSharedMesh(mesh);
    Vector3 p{0, 1, 1};
    // This first capture puts the old mesh and texture on the GPU. Without it the changes below
    // would be part of the first upload and the test would prove nothing.
    EXPECT_COLOR_NEAR(At(Capture("upload-before"), *cam, p), Color::Red(), 2);

    tex->SetPixel(0, 0, Color::Green());
    // Move the box's vertices one metre to the right.
    for (Vertex& v : mesh->vertices) v.position.x += 0.5f;
    // The vertices were edited directly in the public list, so the mesh has to be told; SetPixel
    // above needs no such call from here.
    mesh->MarkChanged();
    Texture after = Capture("upload-after");
    // The box covered x = -1 to 1 and now covers 0 to 2. At 0.7 it shows the new colour, and at
    // -0.7 only the old position would still be green.
    EXPECT_COLOR_NEAR(At(after, *cam, {0.7f, 1, 1}), Color::Green(), 2);
    EXPECT_GT(VisualTest::Distance(At(after, *cam, {-0.7f, 1, 1}), Color::Green()), 100)
        << "the old place of the box is no longer covered";
}

TEST_F(PrimitivesVisualTest, ScreenshotRequestWritesThePng) {
    Shape(PrimitiveType::Box, {0, 1, 2}, {2, 2, 2}, Unlit(Color::Red()));
    const std::string path = std::string(BILLOW_BINARY_DIR "/visual/request.png");
    // Removes the picture of an earlier run, which could otherwise pass for this one. A missing
    // file is no error here.
    std::filesystem::remove(path);
    bool done = false, ok = false;
    // The callback writes to locals by reference, so it must run before the test returns. The
    // checks below require it to have run within the one frame that follows.
    RenderSystem::Instance().RequestScreenshot(path, [&](bool r) { done = true, ok = r; });
    EngineLoop::RunFrame();
    ASSERT_TRUE(done);
    ASSERT_TRUE(ok);
    Texture png = *Texture::Load(path);
    // A file that cannot be loaded shows up as a placeholder texture, so this has to be checked
    // before the pixels mean anything.
    ASSERT_FALSE(png.isPlaceholder());
    EXPECT_EQ(png.width(), VisualTest::kWidth);
    Vector3 c = cam->WorldToScreenPoint({0, 1, 1});
    EXPECT_COLOR_NEAR(At(png, {c.x, c.y}), Color::Red(), 2);
}

}  // namespace

namespace {

TEST_F(PrimitivesVisualTest, FrameFollowsTheScreenSize) {
    Shape(PrimitiveType::Box, {0, 1, 2}, {2, 2, 2}, Unlit(Color::Red()));
    // The standard size comes last, so the loop also covers growing back and leaves the screen at
    // that size.
    const std::pair<int, int> sizes[] = {{200, 300}, {VisualTest::kWidth, VisualTest::kHeight}};
    for (auto [w, h] : sizes) {
        SCOPED_TRACE(::testing::Message() << w << "x" << h);
        Screen::SetResolution(w, h);
        Texture image = Capture("size-" + std::to_string(w));
        EXPECT_EQ(image.width(), w);
        EXPECT_EQ(image.height(), h);
        // The world point is projected again for each size, so the same point on the box's front
        // face is checked although its pixel moves.
        EXPECT_COLOR_NEAR(At(image, *cam, {0, 1, 1}), Color::Red(), 2) << "centred for any size";
    }
}

}  // namespace
