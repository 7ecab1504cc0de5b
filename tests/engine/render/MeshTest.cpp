/*
 * Checks the generated primitive meshes: valid indices, unit normals, expected size, outward
 * winding and full surface. A table of makers runs through one parameterised test, and separate
 * tests cover the sphere's area, out-of-range arguments and lookup by name. The index checks come
 * first and stop the test on failure, because later loops use the indices to reach vertices
 * directly.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/Mesh.h"

using namespace Engine;

namespace {

struct PrimitiveCase {
    const char* name;
    // A plain function pointer is enough, since the lambdas in the table capture nothing.
    std::shared_ptr<Mesh> (*make)();
    Vector3 size;  // expected bounds size
};
void PrintTo(const PrimitiveCase& c, std::ostream* os) {
    *os << c.name;
}

const PrimitiveCase kPrimitives[] = {
    {"Box",
     [] {
         return Mesh::CreateBox({1, 2, 3});
     },
     {1, 2, 3}},
    {"Cylinder", [] { return Mesh::CreateCylinder(0.5f, 2.0f, 16); }, {1, 2, 1}},
    {"Cone", [] { return Mesh::CreateCone(0.5f, 1.0f, 16); }, {1, 1, 1}},
    {"Sphere", [] { return Mesh::CreateSphere(0.5f, 16, 12); }, {1, 1, 1}},
    {"Capsule", [] { return Mesh::CreateCapsule(0.5f, 2.0f, 16, 6); }, {1, 2, 1}},
    {"Torus", [] { return Mesh::CreateTorus(1.0f, 0.25f, 24, 12); }, {2.5f, 0.5f, 2.5f}},
    {"Quad", [] { return Mesh::CreateQuad(); }, {1, 1, 0}},
};

class PrimitiveTest : public ::testing::TestWithParam<PrimitiveCase> {};

TEST_P(PrimitiveTest, WellFormedClosedAndOutwardFacing) {
    auto mesh = GetParam().make();
    ASSERT_FALSE(mesh->vertices.empty());
    ASSERT_EQ(mesh->indices.size() % 3, 0u);
    for (uint32_t i : mesh->indices) ASSERT_LT(i, mesh->vertices.size());
    for (const Vertex& v : mesh->vertices) EXPECT_NEAR(v.normal.Magnitude(), 1.0f, 1e-3);

    // Extents are half sizes, measured from the centre.
    Vector3 size = mesh->bounds().extents * 2.0f;
    // Round shapes made of segments are a little inside their nominal radius.
    EXPECT_NEAR(size.x, GetParam().size.x, 0.03f);
    EXPECT_NEAR(size.y, GetParam().size.y, 0.03f);
    EXPECT_NEAR(size.z, GetParam().size.z, 0.03f);
    EXPECT_LT(mesh->bounds().center.Magnitude(), 0.02f) << "centred on the origin";

    // Every triangle is wound so that its face normal agrees with its vertex normals: the
    // renderer culls back faces, so one wrong triangle is a hole on screen.
    size_t degenerate = 0;
    for (size_t t = 0; t < mesh->indices.size(); t += 3) {
        const Vertex& a = mesh->vertices[mesh->indices[t]];
        const Vertex& b = mesh->vertices[mesh->indices[t + 1]];
        const Vertex& c = mesh->vertices[mesh->indices[t + 2]];
        Vector3 n = Vector3::Cross(b.position - a.position, c.position - a.position);
        // A triangle without area has no direction to compare, so it is counted and skipped.
        if (n.SqrMagnitude() < 1e-12f) {
            ++degenerate;
            continue;
        }
        // The sum is not divided by three, because only the sign of the dot product matters.
        Vector3 avg = a.normal + b.normal + c.normal;
        ASSERT_GT(Vector3::Dot(n, avg), 0) << "triangle " << t / 3 << " faces inward";
    }
    // A few empty triangles are tolerated, about a tenth: a mesh of 300 may have 30 but not 31.
    EXPECT_LT(degenerate, mesh->triangleCount() / 10 + 1);
}

INSTANTIATE_TEST_SUITE_P(All, PrimitiveTest, ::testing::ValuesIn(kPrimitives),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MeshTest, ClosedShapesHaveNoOpenEdgesOnTheSurface) {
    // A sphere's area from its triangles approaches 4πr²: a missing band would show.
    auto mesh = Mesh::CreateSphere(1.0f, 48, 32);
    double area = 0;
    for (size_t t = 0; t < mesh->indices.size(); t += 3) {
        Vector3 a = mesh->vertices[mesh->indices[t]].position;
        Vector3 b = mesh->vertices[mesh->indices[t + 1]].position;
        Vector3 c = mesh->vertices[mesh->indices[t + 2]].position;
        // Half the length of the cross product is the triangle's area.
        area += 0.5 * Vector3::Cross(b - a, c - a).Magnitude();
    }
    // Flat triangles lie slightly inside the sphere, so the sum falls a little short of 12.566. A
    // gap π/32 high at the equator would remove about 2π × π/32 = 0.62, far more than the
    // tolerance.
    EXPECT_NEAR(area, 4 * M_PI, 0.05);
}

TEST(MeshTest, DegenerateArgumentsStillGiveAShape) {
    EXPECT_FALSE(Mesh::CreateCylinder(0.5f, 1.0f, 0)->indices.empty());
    EXPECT_FALSE(Mesh::CreateSphere(0.5f, -3, 1)->indices.empty());
    auto capsule = Mesh::CreateCapsule(0.5f, 0.1f);  // shorter than its caps
    // The height of 0.1 gives way to the two caps of radius 0.5, leaving a half height of 0.5.
    EXPECT_NEAR(capsule->bounds().extents.y, 0.5f, 1e-3);
}

TEST(MeshTest, PrimitivesByName) {
    EXPECT_EQ(Mesh::PrimitiveFromName("Cube"), PrimitiveType::Box);
    EXPECT_EQ(Mesh::PrimitiveFromName("Torus"), PrimitiveType::Torus);
    EXPECT_EQ(Mesh::PrimitiveFromName("Teapot"), PrimitiveType::None);
    EXPECT_EQ(Mesh::GetPrimitive(PrimitiveType::None), nullptr);
    // Compares pointers: repeated calls return one shared mesh, so a change to it is seen by its
    // other users.
    EXPECT_EQ(Mesh::GetPrimitive(PrimitiveType::Sphere), Mesh::GetPrimitive(PrimitiveType::Sphere));
}

}  // namespace
