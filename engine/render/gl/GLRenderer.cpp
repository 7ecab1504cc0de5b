/*
 * Draws a RenderFrame into an offscreen framebuffer with OpenGL, copies it to the window's
 * framebuffer and calls the present callback. Create compiles the shaders and makes the shared
 * buffers; Render then sorts batches, uploads instances and draws opaque geometry, sky, shadows,
 * blended geometry, particles and user interface in that order. The passes share GL state, so they
 * rely on what Render or an earlier pass left set. Meshes and textures are uploaded on first use,
 * matched by address and version, and dropped when long unused. Creating, drawing, reading back
 * and destroying need the GL context current.
 */
#include "engine/render/gl/GLRenderer.h"

// [SECTION] shaders
// [SECTION] GPU caches (meshes, textures)
// [SECTION] frame: sky, batches, shadows, particles, user interface
// [SECTION] read-back

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "engine/core/Console.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"
#include "engine/render/gl/GLProgram.h"
#include "engine/render/gl/GLShaderSources.h"

namespace Engine {
namespace {

//-----------------------------------------------------------------------------
// [SECTION] shaders (their sources are in GLShaderSources.h)
//-----------------------------------------------------------------------------

using namespace GLShaderSources;

double NowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

struct SpriteVertex {
    float x, y, z;
    float u, v;
    float r, g, b, a;
};

// Frames a GPU copy may go unused before it is released.
constexpr uint64_t kEvictAfterFrames = 600;

// Vertex attribute `index` of the bound vertex array: `components` floats at `offset` bytes
// into each `stride`-byte vertex of the bound array buffer.
void FloatAttribute(GLuint index, GLint components, GLsizei stride, size_t offset) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, components, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offset));
}

// Decides the pass, not just the order: a render queue of 3000 or more moves a material of another
// shader into the blended pass, drawn without depth writes.
bool IsBlended(const Material& m) {
    const std::string& s = m.shader();
    return s == Shaders::Transparent || s == Shaders::Particle || m.renderQueue >= 3000;
}
bool IsLit(const Material& m) {
    const std::string& s = m.shader();
    return !(s == Shaders::Unlit || s == Shaders::Particle || s == Shaders::Sky);
}

}  // namespace

//-----------------------------------------------------------------------------
// [SECTION] GPU caches (meshes, textures)
//-----------------------------------------------------------------------------

struct GLRenderer::Impl {
    // An indexCount of 0 on an uploaded mesh marks it as not drawable, which spares a new check of
    // its indices until the version changes.
    struct GpuMesh {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei indexCount = 0;
        uint32_t version = 0;
        uint64_t lastUsed = 0;
    };
    // Filter and wrap are remembered because they are set on the texture object when it is made: a
    // change in either calls for a new object even when the pixels are the same.
    struct GpuTexture {
        GLuint id = 0;
        uint32_t version = 0;
        FilterMode filter = FilterMode::Bilinear;
        TextureWrapMode wrap = TextureWrapMode::Repeat;
        uint64_t lastUsed = 0;
    };
    // One batch in drawing order. Its instances have been repacked by SortBatches, so
    // firstInstance here replaces the one in the MeshBatch, while the count is still read from
    // there.
    struct SortedBatch {
        uint32_t batch;          // into RenderFrame::batches
        uint32_t firstInstance;  // into sortedInstances
        int queue;
        float key;  // squared distance of the nearest (opaque) or farthest (blended) instance
    };
    // Locations are -1 for a uniform the linked program does not use, and glUniform ignores -1, so
    // both variants can be fed the same way.
    struct MeshUniforms {
        GLint viewProjection, baseMap, baseColor, lit, lightDirection, lightColor, ambient,
            emission, flashColor, flash, fog, fogColor;
    };
    // Index 0 draws materials without a base map, index 1 those with one.
    struct MeshProgram {
        GLProgram program;
        MeshUniforms u{};
    };

    std::function<void()> present;
    MeshProgram meshPrograms[2];
    GLProgram skyProgram, spriteProgram, uiProgram;
    GLint skyTop = -1, skyBottom = -1, skyInverseViewProjection = -1, skyByElevation = -1;
    GLint spViewProjection = -1, spTexture = -1, spTint = -1, spShadow = -1, spFog = -1,
          spFogColor = -1;
    GLint uiScreen = -1, uiTexture = -1;

    GLuint fbo = 0, colorRb = 0, depthRb = 0;
    int fbWidth = 0, fbHeight = 0;
    // False until a frame is drawn at the current size, because resizing leaves the storage
    // undefined.
    bool hasFrame = false;

    // A core profile context needs a vertex array bound even for a draw without attributes, such
    // as the sky.
    GLuint emptyVao = 0;
    GLuint instanceVbo = 0;
    GLuint spriteVao = 0, spriteVbo = 0, spriteIbo = 0;
    size_t spriteIndexQuads = 0;
    GLuint uiVao = 0, uiVbo = 0;
    GLuint whiteTex = 0, particleTex = 0;

    // Keyed by address without owning the object, so an entry can outlive its mesh or texture
    // until Evict drops it. The stored pointers serve for lookup only and are not followed.
    std::unordered_map<const Mesh*, GpuMesh> meshes;
    std::unordered_map<const Texture*, GpuTexture> textures;
    std::set<std::string> reportedTextures;
    std::set<GLenum> reportedErrors;
    GLint maxTextureSize = 2048;
    std::vector<SpriteVertex> spriteVerts;
    std::vector<Matrix4x4> sortedInstances;
    std::vector<SortedBatch> opaqueOrder, blendedOrder;
    std::vector<std::pair<float, uint32_t>> scratch;
    uint64_t frameIndex = 0;
    double submitMs = 0;
    // The UI vertices in uiVbo (0: none that a revision names), and how often they were sent.
    uint64_t uiUploadedRevision = 0;
    uint64_t uiUploads = 0;
    uint32_t drawCalls = 0;

    ~Impl();
    bool Init(std::string* error);
    void EnsureFramebuffer(int w, int h);
    GpuMesh* MeshFor(const Mesh& mesh);
    GLuint TextureFor(const Texture* texture);
    GLuint MakeTexture(int w, int h, const uint8_t* pixels, FilterMode f, TextureWrapMode wrap);
    void EnsureSpriteIndices(size_t quads);
    void Evict();

    void DrawSky(const RenderFrame& f);
    void SortBatches(const RenderFrame& f);
    void DrawBatches(const RenderFrame& f, const std::vector<SortedBatch>& order);
    void DrawShadows(const RenderFrame& f, const Matrix4x4& viewProjection);
    void DrawParticles(const RenderFrame& f, const Matrix4x4& viewProjection);
    void DrawUi(const RenderFrame& f);
};

// GL ignores the name 0 when deleting, so this also cleans up after an Init that stopped halfway.
// The GLProgram members delete theirs after this body, with the context still needed.
GLRenderer::Impl::~Impl() {
    for (auto& [_, m] : meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    for (auto& [_, t] : textures) glDeleteTextures(1, &t.id);
    GLuint buffers[] = {instanceVbo, spriteVbo, spriteIbo, uiVbo};
    glDeleteBuffers(4, buffers);
    GLuint vaos[] = {emptyVao, spriteVao, uiVao};
    glDeleteVertexArrays(3, vaos);
    GLuint texs[] = {whiteTex, particleTex};
    glDeleteTextures(2, texs);
    if (fbo) glDeleteFramebuffers(1, &fbo);
    GLuint rbs[] = {colorRb, depthRb};
    glDeleteRenderbuffers(2, rbs);
}

bool GLRenderer::Impl::Init(std::string* error) {
    // GLSL wants #version before anything but comments and blanks, so it is joined on here, with
    // the define between it and the shared source. That yields two variants of one fragment
    // shader, with and without a base map.
    const std::string meshFS = std::string("#version 330 core\n") + kMeshFS;
    const std::string mappedFS = std::string("#version 330 core\n#define BASE_MAP\n") + kMeshFS;
    const std::string meshVS = std::string(kFogVS) + kMeshVS;
    const std::string spriteVS = std::string(kFogVS) + kSpriteVS;
    if (!meshPrograms[0].program.Build("mesh", meshVS.c_str(), meshFS.c_str(), error) ||
        !meshPrograms[1].program.Build("mapped mesh", meshVS.c_str(), mappedFS.c_str(), error) ||
        !skyProgram.Build("sky", kSkyVS, kSkyFS, error) ||
        !spriteProgram.Build("sprite", spriteVS.c_str(), kSpriteFS, error) ||
        !uiProgram.Build("ui", kUiVS, kUiFS, error))
        return false;

    for (MeshProgram& mp : meshPrograms) {
        const GLProgram& p = mp.program;
        MeshUniforms& mu = mp.u;
        mu.viewProjection = p.Uniform("uViewProjection");
        mu.baseMap = p.Uniform("uBaseMap");
        mu.baseColor = p.Uniform("uBaseColor");
        mu.lit = p.Uniform("uLit");
        mu.lightDirection = p.Uniform("uLightDirection");
        mu.lightColor = p.Uniform("uLightColor");
        mu.ambient = p.Uniform("uAmbient");
        mu.emission = p.Uniform("uEmission");
        mu.flashColor = p.Uniform("uFlashColor");
        mu.flash = p.Uniform("uFlash");
        mu.fog = p.Uniform("uFog");
        mu.fogColor = p.Uniform("uFogColor");
    }
    skyTop = skyProgram.Uniform("uTop");
    skyBottom = skyProgram.Uniform("uBottom");
    skyInverseViewProjection = skyProgram.Uniform("uInverseViewProjection");
    skyByElevation = skyProgram.Uniform("uByElevation");
    spViewProjection = spriteProgram.Uniform("uViewProjection");
    spTexture = spriteProgram.Uniform("uTexture");
    spTint = spriteProgram.Uniform("uTint");
    spShadow = spriteProgram.Uniform("uShadow");
    spFog = spriteProgram.Uniform("uFog");
    spFogColor = spriteProgram.Uniform("uFogColor");
    uiScreen = uiProgram.Uniform("uScreen");
    uiTexture = uiProgram.Uniform("uTexture");

    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    glGenVertexArrays(1, &emptyVao);
    glGenBuffers(1, &instanceVbo);

    glGenVertexArrays(1, &spriteVao);
    glGenBuffers(1, &spriteVbo);
    glGenBuffers(1, &spriteIbo);
    // A vertex array records the buffer behind each attribute pointer and the index buffer bound
    // while it is current. So the array buffer has to be bound before FloatAttribute, and
    // spriteIbo while spriteVao is still bound.
    glBindVertexArray(spriteVao);
    glBindBuffer(GL_ARRAY_BUFFER, spriteVbo);
    FloatAttribute(0, 3, sizeof(SpriteVertex), offsetof(SpriteVertex, x));
    FloatAttribute(1, 2, sizeof(SpriteVertex), offsetof(SpriteVertex, u));
    FloatAttribute(2, 4, sizeof(SpriteVertex), offsetof(SpriteVertex, r));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, spriteIbo);

    glGenVertexArrays(1, &uiVao);
    glGenBuffers(1, &uiVbo);
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    FloatAttribute(0, 2, sizeof(UIVertex), offsetof(UIVertex, position));
    FloatAttribute(1, 2, sizeof(UIVertex), offsetof(UIVertex, uv));
    FloatAttribute(2, 4, sizeof(UIVertex), offsetof(UIVertex, color));
    glBindVertexArray(0);

    const uint8_t white[4] = {255, 255, 255, 255};
    whiteTex = MakeTexture(1, 1, white, FilterMode::Point, TextureWrapMode::Repeat);
    // Particles without a texture of their own are soft round dots.
    constexpr int kDot = 32;
    std::vector<uint8_t> dot(size_t(kDot) * kDot * 4);
    for (int y = 0; y < kDot; ++y)
        for (int x = 0; x < kDot; ++x) {
            // Pixel centres are mapped to -1..1. The dot is opaque out to r = 0.65 and fades to
            // nothing at r = 1: r = 0.825 gives 0.175 / 0.35, or half alpha. Corners lie beyond 1
            // and clamp to 0.
            float dx = (x + 0.5f) / kDot * 2 - 1, dy = (y + 0.5f) / kDot * 2 - 1;
            float r = std::sqrt(dx * dx + dy * dy);
            float a = Mathf::Clamp01((1.0f - r) / 0.35f);
            uint8_t* px = &dot[(size_t(y) * kDot + x) * 4];
            // White even where transparent, so filtering across the rim does not pull in a dark
            // colour.
            px[0] = px[1] = px[2] = 255;
            px[3] = static_cast<uint8_t>(a * 255.0f + 0.5f);
        }
    particleTex = MakeTexture(kDot, kDot, dot.data(), FilterMode::Bilinear, TextureWrapMode::Clamp);

    if (GLenum e = glGetError(); e != GL_NO_ERROR) {
        if (error) *error = "OpenGL error " + std::to_string(e) + " while setting up";
        return false;
    }
    return true;
}

// Does nothing at an unchanged size. Otherwise the same three objects get new storage, the old
// picture is lost and fbo is left bound. The size is recorded even when the framebuffer is
// incomplete, so the message appears once per size change and not each frame.
void GLRenderer::Impl::EnsureFramebuffer(int w, int h) {
    if (fbo && w == fbWidth && h == fbHeight) return;
    if (!fbo) {
        glGenFramebuffers(1, &fbo);
        glGenRenderbuffers(1, &colorRb);
        glGenRenderbuffers(1, &depthRb);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, colorRb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, depthRb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRb);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        Console::LogError("The OpenGL framebuffer of " + std::to_string(w) + "x" +
                          std::to_string(h) + " is not complete");
    fbWidth = w;
    fbHeight = h;
    hasFrame = false;
}

// Returns the uploaded mesh, or nullptr when it has nothing to draw or bad indices. On a version
// match it binds nothing; on an upload it leaves the mesh's vertex array bound. The pointer stays
// good through later insertions, as unordered_map does not move its elements, until Evict erases
// the entry.
GLRenderer::Impl::GpuMesh* GLRenderer::Impl::MeshFor(const Mesh& mesh) {
    GpuMesh& g = meshes[&mesh];
    g.lastUsed = frameIndex;
    if (g.vao && g.version == mesh.version()) return g.indexCount ? &g : nullptr;
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        FloatAttribute(0, 3, sizeof(Vertex), offsetof(Vertex, position));
        FloatAttribute(1, 3, sizeof(Vertex), offsetof(Vertex, normal));
        FloatAttribute(2, 2, sizeof(Vertex), offsetof(Vertex, uv));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        // The per-instance model matrix: four columns, pointed into the frame's instance
        // buffer for each batch.
        for (int c = 0; c < 4; ++c) {
            // Attributes 3 to 6 hold one column each. A divisor of 1 steps them per instance
            // rather than per vertex. Their pointers are not set here because the offset differs
            // for each batch; DrawBatches sets them before drawing.
            glEnableVertexAttribArray(GLuint(3 + c));
            glVertexAttribDivisor(GLuint(3 + c), 1);
        }
    } else {
        // The index upload below goes to whichever index buffer the bound vertex array holds, so
        // this mesh's array has to be bound first.
        glBindVertexArray(g.vao);
    }
    // Indices that point past the vertices would read out of bounds on some drivers: such a
    // mesh is not drawn (once reported).
    bool valid = mesh.indices.size() % 3 == 0;
    for (uint32_t i : mesh.indices)
        if (i >= mesh.vertices.size()) {
            valid = false;
            break;
        }
    if (!valid && g.version != mesh.version())
        Console::LogError("Mesh " +
                          (!mesh.name().empty()   ? mesh.name()
                           : !mesh.path().empty() ? mesh.path()
                                                  : std::string("(unnamed)")) +
                          " has indices outside its vertices: not drawn");
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mesh.vertices.size() * sizeof(Vertex)),
                 mesh.vertices.data(), GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh.indices.size() * sizeof(uint32_t)),
                 mesh.indices.data(), GL_STATIC_DRAW);
    g.indexCount = valid ? GLsizei(mesh.indices.size()) : 0;
    g.version = mesh.version();
    return g.indexCount ? &g : nullptr;
}

// Creates and fills a texture and leaves it bound on the active unit. The first row in memory
// lands at v = 0, so an image stored from the top is sampled with v running down.
GLuint GLRenderer::Impl::MakeTexture(int w, int h, const uint8_t* pixels, FilterMode filter,
                                     TextureWrapMode wrap) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    const bool point = filter == FilterMode::Point;
    // The minifying filters other than GL_NEAREST here read mip levels, and a texture with an
    // incomplete chain does not sample properly with them. Point filtering reads level 0 alone and
    // needs no chain.
    if (!point) glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    point                             ? GL_NEAREST
                    : filter == FilterMode::Trilinear ? GL_LINEAR_MIPMAP_LINEAR
                                                      : GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, point ? GL_NEAREST : GL_LINEAR);
    GLint mode = wrap == TextureWrapMode::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, mode);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mode);
    return id;
}

// A null texture means plain white, which leaves a tint unchanged. The returned name is valid
// until the texture changes or is evicted, so callers ask again for each draw. A version match
// costs one lookup.
GLuint GLRenderer::Impl::TextureFor(const Texture* t) {
    if (!t) return whiteTex;
    // The byte count must match the size exactly, since glTexImage2D reads width * height * 4
    // bytes whatever the vector holds.
    const bool empty = t->width() <= 0 || t->height() <= 0 ||
                       t->pixels().size() != size_t(t->width()) * size_t(t->height()) * 4;
    const bool tooLarge = t->width() > maxTextureSize || t->height() > maxTextureSize;
    // Placeholders skip this branch, which is what ends the recursion below after one step.
    if ((empty || tooLarge) && !t->isPlaceholder()) {
        std::string label = !t->path().empty()   ? t->path()
                            : !t->name().empty() ? t->name()
                                                 : "(unnamed)";
        if (reportedTextures.insert(label).second)
            Console::LogError(
                "Texture " + label +
                (empty
                     ? std::string(" has no pixels")
                     : " is " + std::to_string(t->width()) + "x" + std::to_string(t->height()) +
                           ", larger than this GPU's limit of " + std::to_string(maxTextureSize)) +
                ": drawn as the placeholder");
        return TextureFor(Texture::Placeholder().get());
    }
    GpuTexture& g = textures[t];
    g.lastUsed = frameIndex;
    if (g.id && g.version == t->version() && g.filter == t->filterMode && g.wrap == t->wrapMode)
        return g.id;
    if (g.id) glDeleteTextures(1, &g.id);
    g.id = MakeTexture(t->width(), t->height(), t->pixels().data(), t->filterMode, t->wrapMode);
    g.version = t->version();
    g.filter = t->filterMode;
    g.wrap = t->wrapMode;
    return g.id;
}

// Makes sure spriteIbo covers at least this many quads. It grows by doubling, from a minimum of
// 256: holding 256 and asked for 300, it goes to 512. Quad q uses vertices 4q to 4q + 3, so quad 1
// becomes 4, 5, 6, 4, 6, 7. The indices do not depend on the frame, so they are uploaded only when
// the buffer grows.
void GLRenderer::Impl::EnsureSpriteIndices(size_t quads) {
    if (quads <= spriteIndexQuads) return;
    size_t n = std::max<size_t>(quads, spriteIndexQuads * 2);
    n = std::max<size_t>(n, 256);
    std::vector<uint32_t> idx;
    idx.reserve(n * 6);
    for (uint32_t q = 0; q < n; ++q) {
        uint32_t b = q * 4;
        idx.insert(idx.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    }
    glBindVertexArray(spriteVao);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * sizeof(uint32_t)), idx.data(),
                 GL_STATIC_DRAW);
    spriteIndexQuads = n;
}

// Looks every 120 frames, so an entry goes 601 to 720 frames after its last use. At frame 600 the
// cutoff is 0 and nothing is old enough; at frame 720 entries last used before frame 120 go.
// Render calls this after its last draw, when no pass still holds a GpuMesh pointer.
void GLRenderer::Impl::Evict() {
    if (frameIndex % 120 != 0 || frameIndex < kEvictAfterFrames) return;
    const uint64_t before = frameIndex - kEvictAfterFrames;
    for (auto it = meshes.begin(); it != meshes.end();) {
        if (it->second.lastUsed < before) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = meshes.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = textures.begin(); it != textures.end();) {
        if (it->second.lastUsed < before) {
            glDeleteTextures(1, &it->second.id);
            it = textures.erase(it);
        } else {
            ++it;
        }
    }
}

//-----------------------------------------------------------------------------
// [SECTION] frame: sky, batches, shadows, particles, user interface
//-----------------------------------------------------------------------------

void GLRenderer::Impl::DrawSky(const RenderFrame& f) {
    glEnable(GL_DEPTH_TEST);
    // The depth buffer was cleared to 1 and the sky lies at that same depth, so the test has to
    // accept equal values.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    // Off for this triangle and on again at the end, because the blended meshes drawn later rely
    // on culling.
    glDisable(GL_CULL_FACE);
    skyProgram.Use();
    glUniform4f(skyTop, f.skyTop.r, f.skyTop.g, f.skyTop.b, 1);
    glUniform4f(skyBottom, f.skyBottom.r, f.skyBottom.g, f.skyBottom.b, 1);
    glUniform1i(skyByElevation, f.hasCamera ? 1 : 0);
    if (f.hasCamera) {
        const Matrix4x4 inverse = (f.projection * f.view).Inverse();
        glUniformMatrix4fv(skyInverseViewProjection, 1, GL_FALSE, inverse.Data());
    }
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glEnable(GL_CULL_FACE);
    ++drawCalls;
}

// Builds the two drawing orders and one repacked instance list for the frame. Instances are sorted
// within their batch, then batches within their pass, so those of two batches are not interleaved.
// Batches without a mesh, without instances or reaching past the instance array are left out, so
// DrawBatches need not test for these again.
void GLRenderer::Impl::SortBatches(const RenderFrame& f) {
    static const Material fallback;
    const Vector3 eye = f.cameraPosition;
    auto dist2 = [&](const Matrix4x4& m) {
        // Row 3 of m holds the translation, so this measures to the instance's origin. Squared
        // distances order the same way and save a square root.
        const float dx = m.m[3][0] - eye.x, dy = m.m[3][1] - eye.y, dz = m.m[3][2] - eye.z;
        return dx * dx + dy * dy + dz * dz;
    };
    sortedInstances.clear();
    sortedInstances.reserve(f.instances.size());
    opaqueOrder.clear();
    blendedOrder.clear();
    for (uint32_t i = 0; i < f.batches.size(); ++i) {
        const MeshBatch& b = f.batches[i];
        if (!b.mesh || b.instanceCount == 0 ||
            size_t(b.firstInstance) + b.instanceCount > f.instances.size())
            continue;
        const Material& m = b.material ? *b.material : fallback;
        const bool blended = IsBlended(m);
        scratch.clear();
        for (uint32_t k = 0; k < b.instanceCount; ++k) {
            const uint32_t idx = b.firstInstance + k;
            scratch.push_back({dist2(f.instances[idx]), idx});
        }
        // Opaque near to far, so the depth test rejects hidden pixels before they are shaded;
        // blended far to near, so nearer layers go over farther ones.
        if (blended)
            std::sort(scratch.begin(), scratch.end(),
                      [](const auto& a, const auto& c) { return a.first > c.first; });
        else
            std::sort(scratch.begin(), scratch.end(),
                      [](const auto& a, const auto& c) { return a.first < c.first; });
        // The start is taken before the instances are appended: batches of 3 and 2 instances start
        // at 0 and 3. The front of scratch is the nearest or farthest one after the sort, and
        // exists because empty batches were skipped.
        SortedBatch sb{i, uint32_t(sortedInstances.size()), m.renderQueue, scratch.front().first};
        for (const auto& [_, idx] : scratch) sortedInstances.push_back(f.instances[idx]);
        (blended ? blendedOrder : opaqueOrder).push_back(sb);
    }
    // Render queues keep their order; inside one queue the nearest opaque batch goes first and
    // the farthest blended batch goes first.
    std::stable_sort(opaqueOrder.begin(), opaqueOrder.end(), [](const auto& a, const auto& b) {
        return a.queue != b.queue ? a.queue < b.queue : a.key < b.key;
    });
    std::stable_sort(blendedOrder.begin(), blendedOrder.end(), [](const auto& a, const auto& b) {
        return a.queue != b.queue ? a.queue < b.queue : a.key > b.key;
    });
}

// Draws one sorted list with the depth, blend and cull state the caller has set. It expects the
// frame's uniforms in both mesh programs and the sorted instances in instanceVbo already.
void GLRenderer::Impl::DrawBatches(const RenderFrame& f, const std::vector<SortedBatch>& order) {
    static const Material fallback;
    int current = -1;
    for (const SortedBatch& sb : order) {
        const MeshBatch& b = f.batches[sb.batch];
        const Material& m = b.material ? *b.material : fallback;
        // Comes before the bindings below because an upload binds its own vertex array and
        // buffers.
        GpuMesh* g = MeshFor(*b.mesh);
        if (!g) continue;
        std::shared_ptr<Texture> tex = m.mainTexture();
        const int which = tex ? 1 : 0;
        if (which != current) {
            meshPrograms[which].program.Use();
            current = which;
        }
        const MeshUniforms& mu = meshPrograms[which].u;
        Color c = m.color();
        glUniform4f(mu.baseColor, c.r, c.g, c.b, c.a);
        glUniform1i(mu.lit, IsLit(m) ? 1 : 0);
        Color e = m.GetColor(MaterialProps::Emission, Color::Black());
        glUniform3f(mu.emission, e.r, e.g, e.b);
        Color fc = m.GetColor(MaterialProps::FlashColor, Color::White());
        glUniform3f(mu.flashColor, fc.r, fc.g, fc.b);
        glUniform1f(mu.flash, Mathf::Clamp01(m.GetFloat(MaterialProps::OverrideFlash, 0.0f)));
        if (tex) {
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, TextureFor(tex.get()));
        }

        glBindVertexArray(g->vao);
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        // GL 3.3 has no base instance parameter, so the batch's start goes into the attribute
        // pointers. With 64-byte matrices firstInstance 3 gives base 192 and columns at 192, 208,
        // 224 and 240. The pointers refer to the buffer bound at that moment, so instanceVbo must
        // be bound by then.
        const size_t base = size_t(sb.firstInstance) * sizeof(Matrix4x4);
        for (int col = 0; col < 4; ++col)
            glVertexAttribPointer(GLuint(3 + col), 4, GL_FLOAT, GL_FALSE, sizeof(Matrix4x4),
                                  reinterpret_cast<void*>(base + size_t(col) * 4 * sizeof(float)));
        glDrawElementsInstanced(GL_TRIANGLES, g->indexCount, GL_UNSIGNED_INT, nullptr,
                                GLsizei(b.instanceCount));
        ++drawCalls;
    }
}

// Draws the shadow quads as one call, flat at each centre's height. They share the sprite shader
// and buffers with the particles, and each of the two passes replaces the vertex contents.
// Blending on and depth writes off come from Render.
void GLRenderer::Impl::DrawShadows(const RenderFrame& f, const Matrix4x4& vp) {
    if (f.shadows.empty()) return;
    spriteVerts.clear();
    for (const ShadowQuad& s : f.shadows) {
        const float r = s.radius, y = s.center.y, a = Mathf::Clamp01(s.opacity);
        const float x0 = s.center.x - r, x1 = s.center.x + r;
        const float z0 = s.center.z - r, z1 = s.center.z + r;
        // Wound to face up (clockwise seen from above in this left-handed space).
        spriteVerts.push_back({x0, y, z0, 0, 0, 0, 0, 0, a});
        spriteVerts.push_back({x0, y, z1, 0, 1, 0, 0, 0, a});
        spriteVerts.push_back({x1, y, z1, 1, 1, 0, 0, 0, a});
        spriteVerts.push_back({x1, y, z0, 1, 0, 0, 0, 0, a});
    }
    EnsureSpriteIndices(f.shadows.size());
    spriteProgram.Use();
    glUniformMatrix4fv(spViewProjection, 1, GL_FALSE, vp.Data());
    glUniform1i(spShadow, 1);
    glBindVertexArray(spriteVao);
    glBindBuffer(GL_ARRAY_BUFFER, spriteVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(spriteVerts.size() * sizeof(SpriteVertex)),
                 spriteVerts.data(), GL_STREAM_DRAW);
    glDisable(GL_CULL_FACE);
    glDrawElements(GL_TRIANGLES, GLsizei(f.shadows.size() * 6), GL_UNSIGNED_INT, nullptr);
    glEnable(GL_CULL_FACE);
    ++drawCalls;
}

// Turns each particle into a quad facing the camera, uploads them together and then draws one
// index range per batch.
void GLRenderer::Impl::DrawParticles(const RenderFrame& f, const Matrix4x4& vp) {
    if (f.particleBatches.empty()) return;
    // The camera's right and up in world space: rows of the view matrix's rotation.
    const Vector3 right{f.view.m[0][0], f.view.m[1][0], f.view.m[2][0]};
    const Vector3 up{f.view.m[0][1], f.view.m[1][1], f.view.m[2][1]};
    spriteVerts.clear();
    spriteVerts.reserve(f.particles.size() * 4);
    for (const ParticleQuad& p : f.particles) {
        const float h = p.size * 0.5f;
        const float rad = p.rotation * Mathf::Deg2Rad;
        const float cs = std::cos(rad), sn = std::sin(rad);
        // Turns the camera axes by the particle's angle and scales them to half its size. At 90
        // degrees cs is 0 and sn is 1, so rx points along up and ry against right: a
        // counter-clockwise turn on screen.
        const Vector3 rx = (right * cs + up * sn) * h;
        const Vector3 ry = (up * cs - right * sn) * h;
        const Color c = p.color;
        auto put = [&](Vector3 q, float u, float v) {
            spriteVerts.push_back({q.x, q.y, q.z, u, v, c.r, c.g, c.b, c.a});
        };
        put(p.position - rx - ry, 0, 1);
        put(p.position - rx + ry, 0, 0);
        put(p.position + rx + ry, 1, 0);
        put(p.position + rx - ry, 1, 1);
    }
    EnsureSpriteIndices(f.particles.size());
    spriteProgram.Use();
    glUniformMatrix4fv(spViewProjection, 1, GL_FALSE, vp.Data());
    glUniform1i(spShadow, 0);
    glBindVertexArray(spriteVao);
    glBindBuffer(GL_ARRAY_BUFFER, spriteVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(spriteVerts.size() * sizeof(SpriteVertex)),
                 spriteVerts.data(), GL_STREAM_DRAW);
    glDisable(GL_CULL_FACE);
    for (const ParticleBatch& b : f.particleBatches) {
        if (b.count == 0 || size_t(b.first) + b.count > f.particles.size()) continue;
        Color tint = Color::White();
        GLuint tex = particleTex;
        if (b.material) {
            tint = b.material->color();
            if (auto t = b.material->mainTexture()) tex = TextureFor(t.get());
        }
        glUniform4f(spTint, tint.r, tint.g, tint.b, tint.a);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, tex);
        // Quad n starts at index 6n, and the offset is in bytes: first = 10 skips 60 indices, or
        // 240 bytes.
        glDrawElements(GL_TRIANGLES, GLsizei(b.count * 6), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(size_t(b.first) * 6 * sizeof(uint32_t)));
        ++drawCalls;
    }
    glEnable(GL_CULL_FACE);
}

// Draws the user interface over everything, in the order of its commands. It runs with or without
// a camera, so it sets its own blend, depth and cull state.
void GLRenderer::Impl::DrawUi(const RenderFrame& f) {
    if (f.uiCommands.empty() || f.uiVertices.empty()) return;
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that coverage adds up: source alpha 0.5 over 1 gives 0.5 + 0.5
    // = 1, where GL_SRC_ALPHA would give 0.25 + 0.5 and leave the picture partly transparent.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    uiProgram.Use();
    glUniform2f(uiScreen, float(fbWidth), float(fbHeight));
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    // An unchanged screen keeps what it sent last time.
    if (f.uiRevision == 0 || f.uiRevision != uiUploadedRevision) {
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(f.uiVertices.size() * sizeof(UIVertex)),
                     f.uiVertices.data(), GL_DYNAMIC_DRAW);
        // A revision of 0 names nothing and is sent each time. It is stored too, because it
        // overwrote the buffer: after 7, 0 and 7 again the last one must be sent anew.
        uiUploadedRevision = f.uiRevision;
        ++uiUploads;
    }
    glActiveTexture(GL_TEXTURE0);
    bool scissor = false;
    for (const UIDrawCommand& c : f.uiCommands) {
        if (c.vertexCount == 0 || size_t(c.firstVertex) + c.vertexCount > f.uiVertices.size())
            continue;
        if (c.clip) {
            // Rounded outwards so that partly covered pixels stay visible: 10.4 to 20.2 becomes x
            // = 10 and w = 21 - 10 = 11.
            const int x = int(std::floor(c.clipRect.x)), y = int(std::floor(c.clipRect.y));
            const int w = int(std::ceil(c.clipRect.xMax())) - x;
            const int h = int(std::ceil(c.clipRect.yMax())) - y;
            if (w <= 0 || h <= 0) continue;
            if (!scissor) glEnable(GL_SCISSOR_TEST);
            scissor = true;
            glScissor(x, y, w, h);
        } else if (scissor) {
            glDisable(GL_SCISSOR_TEST);
            scissor = false;
        }
        glBindTexture(GL_TEXTURE_2D, TextureFor(c.texture));
        glDrawArrays(GL_TRIANGLES, GLint(c.firstVertex), GLsizei(c.vertexCount));
        ++drawCalls;
    }
    // The scissor would cut the blit in Render as well.
    if (scissor) glDisable(GL_SCISSOR_TEST);
}

}  // namespace Engine

namespace Engine {

std::unique_ptr<GLRenderer> GLRenderer::Create(std::function<void()> present, std::string* error) {
    auto impl = std::make_unique<Impl>();
    impl->present = std::move(present);
    if (!impl->Init(error)) return nullptr;
    return std::unique_ptr<GLRenderer>(new GLRenderer(std::move(impl)));
}

GLRenderer::GLRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
GLRenderer::~GLRenderer() = default;

uint32_t GLRenderer::Render(const RenderFrame& f) {
    Impl& s = *impl_;
    const double start = NowMs();
    ++s.frameIndex;
    s.drawCalls = 0;
    // A window of zero size still gets a 1 by 1 target, since storage without pixels makes the
    // framebuffer incomplete.
    const int w = std::max(1, f.width), h = std::max(1, f.height);
    s.EnsureFramebuffer(w, h);

    glBindFramebuffer(GL_FRAMEBUFFER, s.fbo);
    glViewport(0, 0, w, h);
    // glClear obeys the scissor test and the depth mask, and the previous frame can have ended
    // with depth writes off, so both are set before clearing.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearColor(f.clearColor.r, f.clearColor.g, f.clearColor.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    if (f.hasCamera) {
        const Matrix4x4 vp = f.projection * f.view;
        const Vector3 fog{f.fogStart, f.fogEnd, f.fog ? 1.0f : 0.0f};
        Vector3 l = f.lightDirection.Normalized();
        // A direction that normalises to zero is replaced by straight down, so the shader still
        // gets a unit vector.
        if (l == Vector3{}) l = {0, -1, 0};

        // Uniforms belong to a program and glUniform writes to the one in use, so both variants
        // are bound in turn and given the per-frame values. DrawBatches adds the per-material
        // ones.
        for (const Impl::MeshProgram& mp : s.meshPrograms) {
            const Impl::MeshUniforms& mu = mp.u;
            mp.program.Use();
            glUniformMatrix4fv(mu.viewProjection, 1, GL_FALSE, vp.Data());
            glUniform1i(mu.baseMap, 0);
            glUniform3f(mu.lightDirection, l.x, l.y, l.z);
            glUniform3f(mu.lightColor, f.lightColor.r, f.lightColor.g, f.lightColor.b);
            glUniform3f(mu.ambient, f.ambient.r, f.ambient.g, f.ambient.b);
            glUniform3f(mu.fog, fog.x, fog.y, fog.z);
            glUniform3f(mu.fogColor, f.fogColor.r, f.fogColor.g, f.fogColor.b);
        }
        s.spriteProgram.Use();
        glUniform1i(s.spTexture, 0);
        glUniform3f(s.spFog, fog.x, fog.y, fog.z);
        glUniform3f(s.spFogColor, f.fogColor.r, f.fogColor.g, f.fogColor.b);

        // Sorting comes before the upload: the batch starts it records are positions in this very
        // array, which both DrawBatches calls then read from the GPU.
        s.SortBatches(f);
        glBindBuffer(GL_ARRAY_BUFFER, s.instanceVbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(s.sortedInstances.size() * sizeof(Matrix4x4)),
                     s.sortedInstances.data(), GL_STREAM_DRAW);

        // Opaque geometry: depth written, back faces (clockwise is the front) culled.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW);
        glCullFace(GL_BACK);
        glDisable(GL_BLEND);
        s.DrawBatches(f, s.opaqueOrder);
        // Hand the opaque half of the frame to the driver now: a tiled software rasteriser
        // (Mesa's llvmpipe) then shades it on its worker threads while this thread goes on
        // submitting the rest. On a hardware driver a flush or two a frame costs nothing.
        glFlush();
        // The sky after the opaque geometry, at the far plane: only uncovered pixels pay for it.
        if (f.drawSky) s.DrawSky(f);
        // Then everything blended, tested against the opaque depth but not writing it.
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        s.DrawShadows(f, vp);
        s.DrawBatches(f, s.blendedOrder);
        s.DrawParticles(f, vp);
    }
    glFlush();
    s.DrawUi(f);
    // Show it: copy to the window's framebuffer and present.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindVertexArray(0);
    // Set before present runs, so the callback may already read the frame back.
    s.hasFrame = true;
    s.Evict();
    // A GL error means a bug here, not bad content: say so once per kind instead of every frame.
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError())
        if (s.reportedErrors.insert(e).second)
            Console::LogError("OpenGL error 0x" + fmt::format("{:x}", e) +
                              " while drawing a frame");
    // Taken before present, so time spent in the callback is not counted. It is the time to
    // submit, not the time the GPU needs.
    s.submitMs = NowMs() - start;
    if (s.present) s.present();
    return s.drawCalls;
}

//-----------------------------------------------------------------------------
// [SECTION] read-back
//-----------------------------------------------------------------------------

bool GLRenderer::ReadPixels(Texture& out) {
    Impl& s = *impl_;
    if (!s.hasFrame) return false;
    const int w = s.fbWidth, h = s.fbHeight;
    // Empties the queue of older errors, so the check after the read sees only what the read
    // caused.
    while (glGetError() != GL_NO_ERROR) {
    }
    std::vector<uint8_t> rows(size_t(w) * h * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    if (glGetError() != GL_NO_ERROR) return false;
    // Reached only when the read worked, so out keeps its old picture on failure. Resize also sets
    // the size that the copy below relies on.
    out.Resize(w, h);
    // GL reads from the bottom row; images keep rows from the top. The frame is opaque.
    std::vector<uint8_t>& px = out.MutablePixels();
    const size_t stride = size_t(w) * 4;
    // With h = 3, image row 0 takes GL row 2, row 1 takes row 1 and row 2 takes row 0.
    for (int y = 0; y < h; ++y)
        std::copy_n(&rows[size_t(h - 1 - y) * stride], stride, &px[size_t(y) * stride]);
    for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
    return true;
}

// Waits until the GPU has completed everything submitted so far; Render itself only flushes.
void GLRenderer::Finish() {
    glFinish();
}
double GLRenderer::lastSubmitMs() const {
    return impl_->submitMs;
}
uint64_t GLRenderer::uiUploads() const {
    return impl_->uiUploads;
}
size_t GLRenderer::cachedMeshCount() const {
    return impl_->meshes.size();
}
size_t GLRenderer::cachedTextureCount() const {
    return impl_->textures.size();
}

}  // namespace Engine
