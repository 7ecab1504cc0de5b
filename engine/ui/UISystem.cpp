/*
 * Runs layout, pointer targets and drawing for the root canvases and reuses earlier results while
 * nothing changes. UpdateLayout compares a record of each canvas with the one kept from its last
 * layout, and raises the canvas's version and screenVersion_ when the result differs. HitTargets
 * and BuildOverlay call it first, then check the version they saved to decide whether their stored
 * lists still hold. Below that, BuildMesh keeps quads per canvas, so one changed canvas does not
 * rebuild the others. A change the records do not cover has to be reported through Invalidate.
 */
#include "engine/ui/UISystem.h"

#include <algorithm>

#include "engine/core/EngineLoop.h"
#include "engine/core/GameObject.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIFingerprint.h"
#include "engine/ui/UINode.h"

namespace Engine {
namespace {
// Runs during static initialization, which is how the system joins the loop and the overlays.
// Instance builds the system on first use, so it exists by then.
const bool registered = [] {
    EngineLoop::AddSystem(&UISystem::Instance());
    RenderSystem::Instance().AddOverlay(&UISystem::Instance());
    return true;
}();

// Works from the top down: an object's own rectangle and group are done before its children, so a
// nested group runs after the one around it.
void LayoutTree(GameObject* go) {
    if (!go->activeInHierarchy()) return;
    const UINode& node = UINode::Of(go);
    if (node.rect) node.rect->Sync();
    if (LayoutGroup* group = node.layout; group && group->isActiveAndEnabled()) group->SetLayout();
    for (auto& child : go->children()) LayoutTree(child.get());
}

// The state is passed by value, so what a group or mask changes reaches the object's own graphics
// and its descendants but not its siblings. Alpha multiplies: 0.5 inside 0.5 gives 0.25. Once
// `blocks` is false, nothing further down can turn it on again.
void Visit(GameObject* go, float alpha, bool blocks, bool clipped, Rect clip,
           const std::function<void(const UIVisit&)>& fn) {
    if (!go->activeInHierarchy()) return;
    const UINode& node = UINode::Of(go);
    if (CanvasGroup* g = node.group; g && g->enabled()) {
        alpha *= g->alpha;
        blocks = blocks && g->blocksRaycasts;
    }
    if (RectMask2D* m = node.mask; m && m->enabled()) {
        if (RectTransform* rt = node.rect) {
            Rect r = rt->ScreenRect();
            if (clipped) {
                // The overlap of both masks: x from 0 to 100 with 60 to 200 leaves 60 and a width
                // of 40. Masks that do not meet get a size of 0 instead of a negative one.
                float x0 = std::max(r.x, clip.x), y0 = std::max(r.y, clip.y);
                float x1 = std::min(r.xMax(), clip.xMax()), y1 = std::min(r.yMax(), clip.yMax());
                r = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
            }
            clip = r;
            clipped = true;
        }
    }
    // A copy: a graphic's code may add components while being visited.
    const std::vector<Graphic*> graphics = node.graphics;
    for (Graphic* g : graphics)
        if (g->enabled() && !g->IsDestroying()) fn({g, alpha, blocks, clipped, clip});
    for (auto& child : go->children()) Visit(child.get(), alpha, blocks, clipped, clip, fn);
}

// Crops an axis-aligned quad to the clip rectangle, moving its texture coordinates along.
bool Crop(UIMeshBuilder::Quad& q, const Rect& clip) {
    float x0 = std::min(q.p0.x, q.p1.x), x1 = std::max(q.p0.x, q.p1.x);
    float y0 = std::min(q.p0.y, q.p1.y), y1 = std::max(q.p0.y, q.p1.y);
    if (x1 <= clip.x || x0 >= clip.xMax() || y1 <= clip.y || y0 >= clip.yMax()) return false;
    auto lerp = [](float a, float b, float t) { return a + (b - a) * t; };
    float w = q.p1.x - q.p0.x, h = q.p1.y - q.p0.y;
    float nx0 = std::clamp(q.p0.x, clip.x, clip.xMax()),
          nx1 = std::clamp(q.p1.x, clip.x, clip.xMax());
    float ny0 = std::clamp(q.p0.y, clip.y, clip.yMax()),
          ny1 = std::clamp(q.p1.y, clip.y, clip.yMax());
    // Copies, because the second interpolation needs the original uv0 after q.uv0 has changed. A
    // quad from x 0 to 100 with u 0 to 1, cut to 25 to 75, gets u 0.25 to 0.75. A mirrored quad
    // works too, as `w` is then negative along with the offsets.
    Vector2 uv0 = q.uv0, uv1 = q.uv1;
    if (w != 0) {
        q.uv0.x = lerp(uv0.x, uv1.x, (nx0 - q.p0.x) / w);
        q.uv1.x = lerp(uv0.x, uv1.x, (nx1 - q.p0.x) / w);
    }
    if (h != 0) {
        q.uv0.y = lerp(uv0.y, uv1.y, (ny0 - q.p0.y) / h);
        q.uv1.y = lerp(uv0.y, uv1.y, (ny1 - q.p0.y) / h);
    }
    q.p0 = {nx0, ny0};
    q.p1 = {nx1, ny1};
    return true;
}
}  // namespace

UISystem& UISystem::Instance() {
    static UISystem system;
    (void)registered;
    return system;
}

void UISystem::MatchCanvases() {
    const std::vector<Canvas*> roots = Canvas::RootCanvases();
    bool same = roots.size() == canvases_.size();
    for (size_t i = 0; same && i < roots.size(); ++i) same = canvases_[i].canvas == roots[i];
    if (same) return;
    // A canvas keeps what was worked out for it when others come, go or change places.
    previous_.swap(canvases_);
    canvases_.clear();
    for (Canvas* c : roots) {
        auto it = std::find_if(previous_.begin(), previous_.end(),
                               [c](const CanvasState& s) { return s.canvas == c; });
        if (it != previous_.end()) {
            canvases_.push_back(std::move(*it));
        } else {
            canvases_.emplace_back();
            canvases_.back().canvas = c;
        }
    }
    previous_.clear();
    // The order of canvases matters to drawing and hits, so the screen counts as changed even if
    // no canvas is laid out again.
    ++screenVersion_;
}

void UISystem::UpdateLayout() {
    UISystem& s = Instance();
    s.MatchCanvases();
    for (CanvasState& c : s.canvases_) {
        UIFingerprint::Capture(c.canvas, c.memo, s.before_);
        // Both are needed: an equal record alone could come from a pass that was still moving
        // things.
        if (c.settled && s.before_ == c.laidOut) continue;
        c.canvas->UpdateRoot();
        LayoutTree(c.canvas->gameObject());
        UIFingerprint::Capture(c.canvas, c.memo, s.after_);
        // A pass that changed nothing has settled: running it again would change nothing
        // either.
        c.settled = s.after_ == s.before_;
        // A change often takes two passes: the first moves things and raises the version, the
        // second finds before and after equal, settles and leaves the version alone. From then on
        // the canvas is skipped.
        if (!(s.after_ == c.laidOut)) {
            ++c.version;
            ++s.screenVersion_;
        }
        c.laidOut.swap(s.after_);
    }
}

void UISystem::Invalidate() {
    UISystem& s = Instance();
    for (CanvasState& c : s.canvases_) {
        c.settled = false;
        // A capture is never empty, so the next one is sure to differ from this.
        c.laidOut.size = 0;
        ++c.version;
    }
    ++s.screenVersion_;
}

const std::vector<UIHitTarget>& UISystem::HitTargets() {
    UpdateLayout();
    UISystem& s = Instance();
    if (s.targetsValid_ && s.targetsVersion_ == s.screenVersion_) return s.targets_;
    s.targets_.clear();
    int depth = 0;
    ForEachGraphic([&](const UIVisit& v) {
        // Counted for graphics that are not targets as well, so depth follows the drawing order of
        // the whole screen.
        ++depth;
        if (!v.graphic->raycastTarget || !v.blocksRaycasts) return;
        const RectTransform* rt = v.graphic->rectTransform();
        if (!rt) return;
        s.targets_.push_back({v.graphic, depth, rt->ScreenRect(), v.clipped, v.clipRect});
    });
    s.targetsValid_ = true;
    s.targetsVersion_ = s.screenVersion_;
    return s.targets_;
}

void UISystem::ForEachGraphic(const std::function<void(const UIVisit&)>& fn) {
    for (Canvas* c : Canvas::RootCanvases()) Visit(c->gameObject(), 1.0f, true, false, {}, fn);
}

void UISystem::OnInput() {
    UpdateLayout();
    EventSystem::Process();
}

void UISystem::OnReset() {
    EventSystem::Reset();
    UINode::Clear();
    overlayValid_ = targetsValid_ = false;
    targets_.clear();
    overlayVertices_.clear();
    overlayCommands_.clear();
    // The memos in here point at nodes that UINode::Clear has just removed.
    canvases_.clear();
    ++screenVersion_;
}

namespace {
// Untextured quads (plain colour) and quads of an image with a white texel can share one draw:
// the plain ones sample that texel instead of the renderer's white texture. Without this, text
// over a panel over an icon alternates textures and costs a draw call per element.
void ShareDraw(RenderFrame& frame, UIMeshBuilder::Quad& q) {
    auto& cmds = frame.uiCommands;
    if (cmds.empty()) return;
    UIDrawCommand& last = cmds.back();
    if (!q.texture && last.texture && last.texture->whiteTexel) {
        q.texture = last.texture;
        q.uv0 = q.uv1 = *last.texture->whiteTexel;
    } else if (q.texture && !last.texture && q.texture->whiteTexel) {
        // The plain quads drawn just before take this image's white texel.
        for (uint32_t i = 0; i < last.vertexCount; ++i)
            frame.uiVertices[last.firstVertex + i].uv = *q.texture->whiteTexel;
        last.texture = q.texture;
        if (cmds.size() >= 2) {
            UIDrawCommand& before = cmds[cmds.size() - 2];
            // Two commands become one only if they share the texture, have no clip and their
            // vertices touch: 12 from vertex 0 and 6 from vertex 12 make 18 from vertex 0.
            if (before.texture == last.texture && !before.clip && !last.clip &&
                before.firstVertex + before.vertexCount == last.firstVertex) {
                before.vertexCount += last.vertexCount;
                cmds.pop_back();
            }
        }
    }
}
}  // namespace

void UISystem::BuildOverlay(RenderFrame& frame) {
    UpdateLayout();
    // An unchanged screen is emitted as it was last time. Only an overlay that starts the
    // frame's list is kept: the first quads may merge into what came before them.
    const bool first = frame.uiVertices.empty() && frame.uiCommands.empty();
    if (first && overlayValid_ && overlayVersion_ == screenVersion_) {
        frame.uiVertices = overlayVertices_;
        frame.uiCommands = overlayCommands_;
        frame.uiRevision = overlayRevision_;
        return;
    }
    // What Invalidate says while the screen is emitted counts for the next frame.
    const uint64_t version = screenVersion_;
    BuildMesh(frame);
    frame.uiRevision = 0;
    // An overlay added after other content is not stored, and the earlier copy stops counting too.
    overlayValid_ = first;
    if (first) {
        overlayVersion_ = version;
        overlayVertices_ = frame.uiVertices;
        overlayCommands_ = frame.uiCommands;
        // Never reused, also across resets: a backend may still hold an older revision.
        overlayRevision_ = frame.uiRevision = ++lastRevision_;
    }
}

void UISystem::BuildMesh(RenderFrame& frame) {
    UIMeshBuilder builder;
    for (CanvasState& c : canvases_) {
        if (c.quadsValid && c.quadsVersion == c.version) continue;
        c.quads.clear();
        c.quadsValid = true;
        // Saved before the visit: if PopulateMesh leads to Invalidate, the version moves past this
        // one and the quads are built again next time.
        c.quadsVersion = c.version;
        Visit(c.canvas->gameObject(), 1.0f, true, false, {}, [&](const UIVisit& v) {
            builder.Clear();
            v.graphic->PopulateMesh(builder, v.alpha);
            for (UIMeshBuilder::Quad q : builder.quads) {
                if (q.color.a <= 0) continue;
                if (v.clipped && !Crop(q, v.clipRect)) continue;
                c.quads.push_back(q);
            }
        });
    }
    auto& cmds = frame.uiCommands;
    // Each quad is copied, since ShareDraw may give it a neighbour's texture and white texel,
    // which must not get into the quads kept for later frames.
    for (const CanvasState& c : canvases_)
        for (UIMeshBuilder::Quad q : c.quads) {
            ShareDraw(frame, q);
            // A quad joins the last command while the texture stays the same. Otherwise a new
            // command starts at the current end of the vertices, so it has to be added before the
            // quad's own.
            if (cmds.empty() || cmds.back().texture != q.texture)
                cmds.push_back({q.texture, false, {}, uint32_t(frame.uiVertices.size()), 0});
            // a and d are opposite corners, b and e the other two. The triangles a b d and a d e
            // share the diagonal, which makes six vertices a quad.
            UIVertex a{q.p0, q.uv0, q.color}, b{{q.p1.x, q.p0.y}, {q.uv1.x, q.uv0.y}, q.color};
            UIVertex d{q.p1, q.uv1, q.color}, e{{q.p0.x, q.p1.y}, {q.uv0.x, q.uv1.y}, q.color};
            frame.uiVertices.insert(frame.uiVertices.end(), {a, b, d, a, d, e});
            cmds.back().vertexCount += 6;
        }
}

}  // namespace Engine
