/*
 * Checks how a camera maps between world and screen, how its aspect ratio follows the window and
 * which camera counts as the main one. The tests get their tagged camera from the fixture's
 * helper, which also sets the global screen size that pixel results depend on. Projection is first
 * compared with values worked out by hand; the ray and unprojection checks then start from a
 * projected point, so they show that both directions agree with each other.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTestSupport.h"

using namespace Engine;

namespace {

class CameraTest : public RenderTest::EngineFixture {
protected:
    // The resolution is global, so calling this again also changes it for cameras made earlier.
    // fov is the vertical angle in degrees.
    Camera* MakeCamera(Vector3 pos, Quaternion rot, float fov, int w, int h) {
        Screen::SetResolution(w, h);
        GameObject* go = GameObject::Create("Main Camera");
        go->SetTag("MainCamera");
        go->transform()->SetPositionAndRotation(pos, rot);
        auto* cam = go->AddComponent<Camera>();
        cam->fieldOfView = fov;
        return cam;
    }
};

struct ScreenCase {
    const char* what;
    Vector3 world;
    Vector3 screen;
};

// Camera at the origin looking along +Z, 90° vertical field of view, 200 × 100 pixels: at
// depth 10 the view spans ±10 m vertically and ±20 m horizontally.
TEST_F(CameraTest, WorldToScreenOfKnownPoints) {
    Camera* cam = MakeCamera({0, 0, 0}, Quaternion::Identity(), 90, 200, 100);
    // With tan 45° = 1 the half height of the view equals the depth, and the half width is twice
    // that. At depth 20 the half width is 40, so x = 20 lies halfway to the edge: 100 + 0.5 × 100
    // = 150. The expected z is the depth in world units, not pixels.
    const ScreenCase cases[] = {
        {"centre", {0, 0, 10}, {100, 50, 10}},
        {"right edge", {20, 0, 10}, {200, 50, 10}},
        {"left edge", {-20, 0, 10}, {0, 50, 10}},
        {"top edge", {0, 10, 10}, {100, 100, 10}},
        {"bottom-left quarter", {-10, -5, 10}, {50, 25, 10}},
        {"farther away shrinks", {20, 0, 20}, {150, 50, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Vector3 s = cam->WorldToScreenPoint(c.world);
        EXPECT_NEAR(s.x, c.screen.x, 1e-3);
        EXPECT_NEAR(s.y, c.screen.y, 1e-3);
        EXPECT_NEAR(s.z, c.screen.z, 1e-4);
    }
    EXPECT_LT(cam->WorldToScreenPoint({0, 0, -5}).z, 0) << "behind the camera";
}

TEST_F(CameraTest, MovedAndTurnedCamera) {
    // Standing at (5, 2, 0) looking along +X (yaw 90°): +Z of the world is the camera's left.
    Camera* cam = MakeCamera({5, 2, 0}, Quaternion::Euler(0, 90, 0), 60, 540, 960);
    // A point 10 m straight ahead lands in the middle of 540 × 960 whatever the field of view.
    Vector3 ahead = cam->WorldToScreenPoint({15, 2, 0});
    EXPECT_NEAR(ahead.x, 270, 1e-2);
    EXPECT_NEAR(ahead.y, 480, 1e-2);
    EXPECT_NEAR(ahead.z, 10, 1e-4);
    EXPECT_LT(cam->WorldToScreenPoint({15, 2, 3}).x, 270) << "world +Z appears on the left";
    EXPECT_GT(cam->WorldToScreenPoint({15, 4, 0}).y, 480) << "up stays up";
}

TEST_F(CameraTest, ScreenPointToRayPassesThroughTheWorldPoint) {
    Camera* cam = MakeCamera({1, 3, -8}, Quaternion::Euler(20, -15, 0), 55, 540, 960);
    const Vector3 points[] = {{0, 0, 0}, {2, 1, 5}, {-3, 4, 12}, {1, 3, 30}};
    for (Vector3 p : points) {
        SCOPED_TRACE(::testing::Message() << p.x << "," << p.y << "," << p.z);
        Vector3 s = cam->WorldToScreenPoint(p);
        // The forward ray cannot reach a point behind the camera, so the checks below need a
        // positive depth.
        ASSERT_GT(s.z, 0);
        Ray r = cam->ScreenPointToRay({s.x, s.y});
        EXPECT_NEAR(r.direction.Magnitude(), 1.0f, 1e-4);
        // Distance from p to the ray's line.
        Vector3 d = p - r.origin;
        // The dot product is the distance along the ray to the point nearest p only if the
        // direction has length 1, hence the check before it.
        Vector3 closest = r.GetPoint(Vector3::Dot(d, r.direction));
        // The tolerance grows with depth, because a small angular error fans out: at depth 19 it
        // is 0.04.
        EXPECT_LT(Vector3::Distance(closest, p), 2e-3f * (1 + s.z));
        // s still carries the depth in z, which picks out p among the points on the ray.
        Vector3 back = cam->ScreenToWorldPoint(s);
        EXPECT_LT(Vector3::Distance(back, p), 2e-3f * (1 + s.z));
    }
}

TEST_F(CameraTest, AspectFollowsTheScreenUntilSet) {
    Camera* cam = MakeCamera({}, Quaternion::Identity(), 60, 540, 960);
    EXPECT_FLOAT_EQ(cam->aspect(), 540.0f / 960.0f);
    Screen::SetResolution(960, 540);
    EXPECT_FLOAT_EQ(cam->aspect(), 960.0f / 540.0f);
    cam->SetAspect(2);
    EXPECT_FLOAT_EQ(cam->aspect(), 2);
    Screen::SetResolution(0, 0);  // a minimised window
    // Without the reset, the aspect of 2 set by hand would hide the empty screen, where 0 / 0 is
    // not a number.
    cam->ResetAspect();
    EXPECT_TRUE(std::isfinite(cam->aspect()));
    EXPECT_TRUE(cam->WorldToScreenPoint({0, 0, 5}).IsFinite());
}

TEST_F(CameraTest, MainPrefersTheTaggedCamera) {
    // An untagged camera serves as the main one as long as no enabled tagged camera exists.
    auto* other = GameObject::Create("Other")->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), other);
    Camera* tagged = MakeCamera({}, Quaternion::Identity(), 60, 540, 960);
    EXPECT_EQ(Camera::main(), tagged);
    tagged->SetEnabled(false);
    EXPECT_EQ(Camera::main(), other);
}

}  // namespace
