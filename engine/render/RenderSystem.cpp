/*
 * Turns the active scene into one RenderFrame and passes it to the current backend. OnRender moves
 * the camera rigs, calls BuildFrame, has the backend draw the result, then serves a pending
 * screenshot. BuildFrame culls renderers against the camera's view volume, sorts what is left so
 * that equal mesh and material pairs share a batch, adds particles and blob shadows, and lets the
 * overlays append the interface last. Without a camera only the overlays contribute. The frame and
 * the statistics stay in the system for later reading.
 */
#include "engine/render/RenderSystem.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/core/Console.h"
#include "engine/core/EngineLoop.h"
#include "engine/core/FrameProfile.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/BlobShadow.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/ParticleSystemRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Screen.h"
#include "engine/render/Texture.h"
#include "engine/render/VirtualCamera.h"

namespace Engine {
namespace {
// Stands in whenever no backend is set, so renderer_ is never null and OnRender can call it
// unchecked.
NullRenderer nullRenderer;

// Registered when the engine library loads, so every run (headless or windowed, tests too)
// gathers frames the same way.
const bool registered = [] {
    EngineLoop::AddSystem(&RenderSystem::Instance());
    return true;
}();

double NowMs() {
    // Profiling only: statistics, never game time.
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// For a point, a*x + b*y + c*z + d is positive on the inner side; once the normal has length one,
// it is the distance in world units.
struct Plane {
    float a, b, c, d;
};

// The six planes of the view volume from the combined matrix (normals point inside).
void FrustumPlanes(const Matrix4x4& m, Plane out[6]) {
    // The matrix is indexed column first, so a row takes one element from each of the four
    // columns.
    auto row = [&](int r) { return Vector4{m.m[0][r], m.m[1][r], m.m[2][r], m.m[3][r]}; };
    Vector4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    auto mk = [](Vector4 a, Vector4 b, float s) {
        return Plane{a.x + s * b.x, a.y + s * b.y, a.z + s * b.z, a.w + s * b.w};
    };
    // A point is inside when -w <= x <= w in clip space, that is w + x >= 0 and w - x >= 0. Row 3
    // plus or minus row 0 gives those two planes; rows 1 and 2 do the same for y and z, with depth
    // taken to run from -w to w.
    out[0] = mk(r3, r0, 1);
    out[1] = mk(r3, r0, -1);
    out[2] = mk(r3, r1, 1);
    out[3] = mk(r3, r1, -1);
    out[4] = mk(r3, r2, 1);
    out[5] = mk(r3, r2, -1);
    for (int i = 0; i < 6; ++i) {
        Plane& p = out[i];
        float len = std::sqrt(p.a * p.a + p.b * p.b + p.c * p.c);
        // Without this the distance could not be compared with a sphere's radius. For example (0,
        // 0, 2, 6) becomes (0, 0, 1, 3). A zero normal is left as it is, to avoid dividing by
        // zero.
        if (len > 0) p = {p.a / len, p.b / len, p.c / len, p.d / len};
    }
}

bool SphereVisible(const Plane planes[6], Vector3 c, float r) {
    for (int i = 0; i < 6; ++i)
        if (planes[i].a * c.x + planes[i].b * c.y + planes[i].c * c.z + planes[i].d < -r)
            return false;
    return true;
}

// One mesh drawn with one material, before batching. The pointers are borrowed: neither this nor
// the MeshBatch made from it keeps the mesh or material alive.
struct Item {
    int queue;
    const Material* material;
    const Mesh* mesh;
    Matrix4x4 matrix;
};
}  // namespace

RenderSystem& RenderSystem::Instance() {
    static RenderSystem system;
    return system;
}

RenderSystem::RenderSystem() : renderer_(&nullRenderer) {
    (void)registered;
}

void RenderSystem::SetRenderer(IRenderer* renderer) {
    renderer_ = renderer ? renderer : &nullRenderer;
}

void RenderSystem::AddOverlay(IRenderOverlay* overlay) {
    // Adding an overlay twice has no effect, so its triangles are not built twice in a frame. The
    // list does not own its entries.
    if (std::find(overlays_.begin(), overlays_.end(), overlay) == overlays_.end())
        overlays_.push_back(overlay);
}
void RenderSystem::RemoveOverlay(IRenderOverlay* overlay) {
    overlays_.erase(std::remove(overlays_.begin(), overlays_.end(), overlay), overlays_.end());
}

void RenderSystem::RequestScreenshot(std::string path, std::function<void(bool)> done) {
    // There is room for one request: a second one before the next OnRender replaces both path and
    // callback. An empty path counts as no request.
    screenshotPath_ = std::move(path);
    screenshotDone_ = std::move(done);
}

void RenderSystem::OnReset() {
    RenderSettings::Reset();
    frame_.Clear();
    stats_ = {};
    // A negative start means there is no earlier frame, so the first frame after a reset reports 0
    // ms and not the time spent between runs.
    lastFrameStart_ = -1;
}

void RenderSystem::BuildFrame(RenderFrame& f, Camera* camera) {
    f.Clear();
    f.width = Screen::width();
    f.height = Screen::height();
    if (!camera) camera = Camera::main();
    uint32_t drawn = 0, culled = 0;
    if (camera && camera->transform()) {
        f.hasCamera = true;
        f.view = camera->worldToCameraMatrix();
        f.projection = camera->projectionMatrix();
        f.cameraPosition = camera->transform()->position();
        f.clearColor = camera->backgroundColor;
        if (camera->clearFlags == CameraClearFlags::Skybox) {
            f.drawSky = true;
            if (const Material* sky = RenderSettings::skybox.get()) {
                f.skyTop = sky->GetColor(MaterialProps::SkyGradientTop, f.skyTop);
                f.skyBottom = sky->GetColor(MaterialProps::SkyGradientBottom, f.skyBottom);
            }
            f.clearColor = f.skyBottom;
        }
        f.fog = RenderSettings::fog;
        f.fogColor = RenderSettings::fogColor;
        f.fogStart = RenderSettings::fogStartDistance;
        f.fogEnd = RenderSettings::fogEndDistance;
        f.ambient = RenderSettings::ambientLight;
        // With no main light the frame keeps the light direction and colour it already has.
        if (Light* l = Light::Main(); l && l->transform()) {
            f.lightDirection = l->transform()->forward();
            f.lightColor = l->color * l->intensity;
        }

        Plane planes[6];
        // Projection times view takes world space to clip space, so the planes come out in world
        // space, like the sphere centres tested below.
        FrustumPlanes(f.projection * f.view, planes);
        // Static so that its storage is reused from frame to frame; it must be cleared first
        // because it still holds the previous call's items.
        static thread_local std::vector<Item> items;
        items.clear();
        // Stands in for empty slots and empty lists. It is static because the batches keep its
        // address after this function returns.
        static const Material defaultMaterial;
        for (Renderer* r : Renderer::Active()) {
            GameObject* go = r->gameObject();
            // The layer is cut to five bits to keep the shift within 0 to 31; layer 35 would test
            // bit 3.
            if (!go || !(camera->cullingMask & (1 << (go->layer() & 31)))) continue;
            if (auto* mr = dynamic_cast<MeshRenderer*>(r)) {
                std::shared_ptr<Mesh> mesh = mr->ResolveMesh();
                if (!mesh) continue;
                Matrix4x4 m = go->transform()->localToWorldMatrix();
                Bounds b = mesh->bounds();
                Vector3 c = m.MultiplyPoint3x4(b.center);
                Vector3 s = go->transform()->lossyScale();
                // The largest absolute axis scale keeps the sphere around the mesh under uneven or
                // mirrored scaling. Extents (1, 2, 2) have length 3, so a scale of (1, -2, 1)
                // gives a radius of 6.
                float scale = std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
                if (!SphereVisible(planes, c, b.extents.Magnitude() * scale)) {
                    ++culled;
                    continue;
                }
                // Counts renderers, not draws: one with three materials adds 1 here and three
                // items below.
                ++drawn;
                const auto& mats = mr->sharedMaterials();
                if (mats.empty()) {
                    items.push_back({defaultMaterial.renderQueue, &defaultMaterial, mesh.get(), m});
                }
                for (const auto& mat : mats) {
                    const Material* mp = mat ? mat.get() : &defaultMaterial;
                    items.push_back({mp->renderQueue, mp, mesh.get(), m});
                }
            } else if (auto* pr = dynamic_cast<ParticleSystemRenderer*>(r)) {
                const IParticleSource* src = pr->source();
                if (!src || src->RenderParticleCount() == 0) continue;
                // The batch starts at the current end of the shared particle list. Only kept
                // particles are appended and counted, so its range has no gaps, and a batch with
                // none is dropped.
                ParticleBatch pb{pr->sharedMaterial().get(), uint32_t(f.particles.size()), 0};
                const RenderParticle* p = src->RenderParticles();
                for (size_t i = 0; i < src->RenderParticleCount(); ++i) {
                    if (p[i].size <= 0 || p[i].color.a <= 0) continue;
                    f.particles.push_back({p[i].position, p[i].size, p[i].color, p[i].rotation});
                    ++pb.count;
                }
                if (pb.count) f.particleBatches.push_back(pb);
            }
        }
        // Same material and mesh become one instanced draw; opaque queues first.
        std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
            // Only the queue decides what is drawn earlier. The pointer comparisons just bring
            // equal materials and meshes together; their order means nothing and may differ
            // between runs.
            if (a.queue != b.queue) return a.queue < b.queue;
            if (a.material != b.material) return a.material < b.material;
            return a.mesh < b.mesh;
        });
        f.instances.reserve(items.size());
        for (const Item& it : items) {
            // A new batch opens whenever the material or mesh changes, so each batch covers a
            // contiguous run of instances. Two items of mesh A and one of mesh B, all with the
            // same material, give ranges (0, 2) and (2, 1).
            if (f.batches.empty() || f.batches.back().material != it.material ||
                f.batches.back().mesh != it.mesh) {
                f.batches.push_back({it.mesh, it.material, uint32_t(f.instances.size()), 0});
            }
            f.instances.push_back(it.matrix);
            ++f.batches.back().instanceCount;
        }

        for (BlobShadow* s : BlobShadow::Active()) {
            if (!s->transform()) continue;
            Vector3 p = s->transform()->position() + s->offset;
            auto ground = BlobShadow::ProbeGround(p);
            if (!ground) continue;
            float h = p.y - *ground;
            // Allows an object to sink up to half a unit into the ground before its shadow goes. A
            // fadeHeight of zero or less turns off both the height limit and the fade.
            if (h < -0.5f || (s->fadeHeight > 0 && h > s->fadeHeight)) continue;
            // With fadeHeight 4 and a height of 1, the shadow keeps 0.75 of its opacity.
            float fade = s->fadeHeight > 0 ? 1.0f - Mathf::Clamp01(h / s->fadeHeight) : 1.0f;
            f.shadows.push_back({{p.x, *ground + 0.02f, p.z}, s->radius, s->opacity * fade});
        }
    }
    // Sorting a copy leaves the order of registration intact, and the stable sort uses it to
    // settle equal overlayOrder values. Later overlays append later, so they end up on top.
    std::vector<IRenderOverlay*> overlays = overlays_;
    std::stable_sort(overlays.begin(), overlays.end(),
                     [](auto* a, auto* b) { return a->overlayOrder() < b->overlayOrder(); });
    // The overlays are the interface; their cost is the UI's, not the 3D frame's.
    FrameProfile::Scope ui(FramePart::UI);
    for (IRenderOverlay* o : overlays) o->BuildOverlay(f);
    stats_.meshRenderers = drawn;
    stats_.culled = culled;
}

void RenderSystem::OnRender() {
    const double start = NowMs();
    if (lastFrameStart_ >= 0) stats_.frameMs = start - lastFrameStart_;
    lastFrameStart_ = start;

    // The rigs must move before BuildFrame reads the camera matrices, or the picture would trail
    // them by a frame.
    CameraBrain::UpdateAll(Time::deltaTime());
    BuildFrame(frame_);
    stats_.drawCalls = renderer_->Render(frame_);
    stats_.triangles = frame_.TriangleCount();
    stats_.cpuMs = NowMs() - start;

    // Pixels are read after Render so that they show this frame. cpuMs is already taken, so saving
    // does not count towards it.
    if (!screenshotPath_.empty()) {
        // The request is cleared before the callback runs, so it is served once and the callback
        // may ask for another screenshot.
        std::string path = std::exchange(screenshotPath_, {});
        auto done = std::exchange(screenshotDone_, {});
        Texture image;
        screenshotError_.clear();
        bool ok = renderer_->ReadPixels(image);
        if (!ok)
            screenshotError_ =
                std::string("the ") + renderer_->name() + " renderer has no pixels to save";
        else
            ok = image.WritePng(path, &screenshotError_);
        if (!ok) Console::LogError("Screenshot " + path + " was not saved: " + screenshotError_);
        if (done) done(ok);
    }
}

}  // namespace Engine
