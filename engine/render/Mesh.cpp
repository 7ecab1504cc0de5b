/*
 * Builds the procedural shapes as vertex and index arrays. Each Create function returns a new
 * mesh: it fills a Builder, from corner points or through Lathe and Disc for round shapes, and
 * ends with Done. The index order within a triangle decides which side faces out, so it must agree
 * with the normals. GetPrimitive hands out shared copies instead.
 */
#include "engine/render/Mesh.h"

#include <array>
#include <cmath>
#include <string>

namespace Engine {
namespace {
using Mathf::PI;

// Holds one mesh under construction. Equal positions are not merged, so faces with different
// normals add their own vertices.
struct Builder {
    std::shared_ptr<Mesh> mesh = std::make_shared<Mesh>();
    uint32_t Add(Vector3 p, Vector3 n, Vector2 uv) {
        mesh->vertices.push_back({p, n, uv});
        return static_cast<uint32_t>(mesh->vertices.size() - 1);
    }
    void Tri(uint32_t a, uint32_t b, uint32_t c) {
        mesh->indices.insert(mesh->indices.end(), {a, b, c});
    }
    // Quad a-b-c-d counter-clockwise seen from outside.
    void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        Tri(a, b, c);
        Tri(a, c, d);
    }
    std::shared_ptr<Mesh> Done(const char* name) {
        mesh->SetName(name);
        // Bounds come from the finished vertex array, so this must follow the last Add.
        mesh->MarkChanged();
        return mesh;
    }
};

// Surfaces of revolution around Y: a profile of (radius, y, normal radius, normal y) points,
// bottom to top, swept into `segments` slices. Left-handed and viewed from outside, so the
// winding runs with increasing angle from +X toward +Z.
void Lathe(Builder& b, const std::vector<std::array<float, 5>>& profile, int segments) {
    const uint32_t base = static_cast<uint32_t>(b.mesh->vertices.size());
    const int rows = static_cast<int>(profile.size());
    for (int r = 0; r < rows; ++r) {
        auto [rad, y, nr, ny, v] = profile[r];
        // The extra column at s == segments repeats the first position with u = 1; without it the
        // last slice would run the texture back to u = 0.
        for (int s = 0; s <= segments; ++s) {
            float a = 2.0f * PI * s / segments;
            float c = std::cos(a), sn = std::sin(a);
            b.Add({rad * c, y, rad * sn}, Vector3{nr * c, ny, nr * sn}.Normalized(),
                  {float(s) / segments, v});
        }
    }
    const uint32_t stride = segments + 1;
    for (int r = 0; r + 1 < rows; ++r)
        for (int s = 0; s < segments; ++s) {
            // a and c are neighbours in row r, d and e lie above them. With 24 segments the stride
            // is 25, so base 0, r = 1, s = 2 gives 27, 28, 52 and 53.
            uint32_t a = base + r * stride + s, c = a + 1;
            uint32_t d = a + stride, e = d + 1;
            // Skip the degenerate row pairs that only exist to split normals.
            if (profile[r][0] == 0 && profile[r + 1][0] == 0) continue;
            b.Tri(a, d, e);
            b.Tri(a, e, c);
        }
}

// A fan round a centre vertex. The rim does not reuse the wall's vertices, because its normals
// point along Y and the edge must stay sharp.
void Disc(Builder& b, float radius, float y, bool up, int segments) {
    const Vector3 n = up ? Vector3::Up() : Vector3::Down();
    uint32_t center = b.Add({0, y, 0}, n, {0.5f, 0.5f});
    uint32_t first = static_cast<uint32_t>(b.mesh->vertices.size());
    for (int s = 0; s <= segments; ++s) {
        float a = 2.0f * PI * s / segments;
        float c = std::cos(a), sn = std::sin(a);
        b.Add({radius * c, y, radius * sn}, n, {0.5f + 0.5f * c, 0.5f + 0.5f * sn});
    }
    for (int s = 0; s < segments; ++s) {
        // Angles grow from +X toward +Z, so the upper face swaps the rim order to wind round its
        // own normal.
        if (up)
            b.Tri(center, first + s + 1, first + s);
        else
            b.Tri(center, first + s, first + s + 1);
    }
}

// Guards the slice and ring counts, which are used as divisors: zero must not get through.
int AtLeast(int v, int lo) {
    return v < lo ? lo : v;
}
}  // namespace

// Takes a new version even for an empty mesh. The bounds span the smallest to the largest
// coordinate on each axis: x from -1 to 3 gives centre 1 and extent 2.
void Mesh::MarkChanged() {
    version_ = NextVersion();
    if (vertices.empty()) {
        bounds_ = {};
        return;
    }
    // Starting from a vertex rather than zero keeps the origin out of the bounds of a mesh that
    // lies away from it.
    Vector3 lo = vertices[0].position, hi = lo;
    for (const Vertex& v : vertices)
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], v.position[i]);
            hi[i] = std::max(hi[i], v.position[i]);
        }
    bounds_ = {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

std::shared_ptr<Mesh> Mesh::CreateBox(Vector3 size) {
    Builder b;
    const Vector3 h = size * 0.5f;
    // Each face: normal n and in-plane axes u, v = n × u, so that u × v = n and the corners
    // go round with the outward normal (see the winding rule in Mesh.h).
    const Vector3 normals[6] = {Vector3::Right(), Vector3::Left(),    Vector3::Up(),
                                Vector3::Down(),  Vector3::Forward(), Vector3::Back()};
    for (const Vector3& n : normals) {
        // u must not be parallel to n, or the cross product would vanish. For n = +X, u is +Y and
        // v is +Z.
        Vector3 u = std::fabs(n.y) > 0.5f ? Vector3::Right() : Vector3::Up();
        Vector3 v = Vector3::Cross(n, u);
        Vector3 c = Vector3::Scale(n, h);
        Vector3 du = Vector3::Scale(u, h), dv = Vector3::Scale(v, h);
        uint32_t i0 = b.Add(c - du - dv, n, {0, 0});
        uint32_t i1 = b.Add(c + du - dv, n, {1, 0});
        uint32_t i2 = b.Add(c + du + dv, n, {1, 1});
        uint32_t i3 = b.Add(c - du + dv, n, {0, 1});
        b.Quad(i0, i1, i2, i3);
    }
    return b.Done("Box");
}

std::shared_ptr<Mesh> Mesh::CreateCylinder(float radius, float height, int segments) {
    segments = AtLeast(segments, 3);
    Builder b;
    float h = height * 0.5f;
    Lathe(b, {{radius, -h, 1, 0, 0}, {radius, h, 1, 0, 1}}, segments);
    Disc(b, radius, h, true, segments);
    Disc(b, radius, -h, false, segments);
    return b.Done("Cylinder");
}

std::shared_ptr<Mesh> Mesh::CreateCone(float radius, float height, int segments) {
    segments = AtLeast(segments, 3);
    Builder b;
    float h = height * 0.5f;
    // The side normal leans up by the slope; the tip row repeats it so the shading is smooth.
    float len = std::sqrt(radius * radius + height * height);
    // The normal is perpendicular to the slope: radius 0.5 and height 1 give len of about 1.118
    // and a normal of (0.894, 0.447).
    float nr = height / len, ny = radius / len;
    Lathe(b, {{radius, -h, nr, ny, 0}, {0.0001f, h, nr, ny, 1}}, segments);
    Disc(b, radius, -h, false, segments);
    return b.Done("Cone");
}

std::shared_ptr<Mesh> Mesh::CreateSphere(float radius, int segments, int rings) {
    segments = AtLeast(segments, 3);
    rings = AtLeast(rings, 2);
    Builder b;
    std::vector<std::array<float, 5>> profile;
    for (int r = 0; r <= rings; ++r) {
        // Latitude runs from -90 to 90 degrees: with 16 rings, r = 8 is the equator, at v = 0.5.
        float phi = -PI / 2 + PI * r / rings;
        float c = std::cos(phi), s = std::sin(phi);
        profile.push_back({radius * c, radius * s, c, s, float(r) / rings});
    }
    Lathe(b, profile, segments);
    return b.Done("Sphere");
}

std::shared_ptr<Mesh> Mesh::CreateCapsule(float radius, float height, int segments, int rings) {
    segments = AtLeast(segments, 3);
    rings = AtLeast(rings, 1);
    // Below two radii, half would turn negative and the caps would overlap.
    height = std::max(height, 2 * radius);
    Builder b;
    float half = height * 0.5f - radius;  // centre of each hemisphere
    std::vector<std::array<float, 5>> profile;
    for (int r = 0; r <= rings; ++r) {  // bottom cap
        float phi = -PI / 2 + (PI / 2) * r / rings;
        float c = std::cos(phi), s = std::sin(phi);
        profile.push_back({radius * c, -half + radius * s, c, s, 0});
    }
    // Starts at the equator again, so the triangles between the rows at -half and half form the
    // straight wall.
    for (int r = 0; r <= rings; ++r) {  // top cap
        float phi = (PI / 2) * r / rings;
        float c = std::cos(phi), s = std::sin(phi);
        profile.push_back({radius * c, half + radius * s, c, s, 1});
    }
    // Replaces the caps' 0 and 1 with the share of the height: for radius 0.5 and height 2, the
    // lower equator at y = -0.5 gets 0.25.
    for (auto& p : profile) p[4] = (p[1] + height * 0.5f) / height;
    Lathe(b, profile, segments);
    return b.Done("Capsule");
}

std::shared_ptr<Mesh> Mesh::CreateTorus(float majorRadius, float minorRadius, int segments,
                                        int sides) {
    segments = AtLeast(segments, 3);
    sides = AtLeast(sides, 3);
    Builder b;
    // The ring lies in the XZ plane around Y.
    for (int s = 0; s <= segments; ++s) {
        float a = 2.0f * PI * s / segments;
        Vector3 dir{std::cos(a), 0, std::sin(a)};
        for (int t = 0; t <= sides; ++t) {
            float p = 2.0f * PI * t / sides;
            // p = 0 points away from the Y axis and 90 degrees straight up; the result already has
            // unit length.
            Vector3 n = dir * std::cos(p) + Vector3::Up() * std::sin(p);
            b.Add(dir * majorRadius + n * minorRadius, n, {float(s) / segments, float(t) / sides});
        }
    }
    const uint32_t stride = sides + 1;
    for (int s = 0; s < segments; ++s)
        for (int t = 0; t < sides; ++t) {
            uint32_t a = s * stride + t, c = a + 1, d = a + stride, e = d + 1;
            b.Tri(a, c, e);
            b.Tri(a, e, d);
        }
    return b.Done("Torus");
}

std::shared_ptr<Mesh> Mesh::CreateQuad() {
    Builder b;
    Vector3 n = Vector3::Back();
    uint32_t i0 = b.Add({-0.5f, -0.5f, 0}, n, {0, 0});
    uint32_t i1 = b.Add({0.5f, -0.5f, 0}, n, {1, 0});
    uint32_t i2 = b.Add({0.5f, 0.5f, 0}, n, {1, 1});
    uint32_t i3 = b.Add({-0.5f, 0.5f, 0}, n, {0, 1});
    // Taken in the order i0 to i3, the corners would face +Z, against n.
    b.Quad(i0, i3, i2, i1);
    return b.Done("Quad");
}

std::shared_ptr<Mesh> Mesh::CreatePlane() {
    Builder b;
    Vector3 n = Vector3::Up();
    uint32_t i0 = b.Add({-5, 0, -5}, n, {0, 0});
    uint32_t i1 = b.Add({5, 0, -5}, n, {1, 0});
    uint32_t i2 = b.Add({5, 0, 5}, n, {1, 1});
    uint32_t i3 = b.Add({-5, 0, 5}, n, {0, 1});
    b.Quad(i0, i3, i2, i1);
    return b.Done("Plane");
}

std::shared_ptr<Mesh> Mesh::GetPrimitive(PrimitiveType type) {
    // Built together on the first call. The order must follow the PrimitiveType values, which
    // serve as the index. Callers share these meshes, so an edit to one shows wherever it is used.
    static const std::array<std::shared_ptr<Mesh>, 9> shared = {
        nullptr,         CreateBox(),   CreateCylinder(), CreateCone(), CreateSphere(),
        CreateCapsule(), CreateTorus(), CreateQuad(),     CreatePlane()};
    auto i = static_cast<size_t>(type);
    return i < shared.size() ? shared[i] : nullptr;
}

// The match is exact and case-sensitive; "Cube" is a second name for Box, and an unknown name
// gives None.
PrimitiveType Mesh::PrimitiveFromName(std::string_view name) {
    static const std::pair<const char*, PrimitiveType> names[] = {
        {"Box", PrimitiveType::Box},           {"Cube", PrimitiveType::Box},
        {"Cylinder", PrimitiveType::Cylinder}, {"Cone", PrimitiveType::Cone},
        {"Sphere", PrimitiveType::Sphere},     {"Capsule", PrimitiveType::Capsule},
        {"Torus", PrimitiveType::Torus},       {"Quad", PrimitiveType::Quad},
        {"Plane", PrimitiveType::Plane}};
    for (auto& [n, t] : names)
        if (name == n) return t;
    return PrimitiveType::None;
}

}  // namespace Engine
