/*
 * Drives a real camera from virtual rigs through its brain and checks the resulting pose and field
 * of view. The tests change a rig or the target, run some frames and then read the camera, since
 * the effect shows only after a frame has run. The enabled rig with the higher priority is in
 * charge; a change of rig blends over time, while changes within the active rig follow its damping
 * or apply directly.
 */
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTestSupport.h"
#include "engine/render/VirtualCamera.h"

using namespace Engine;

namespace {

class FollowRigTest : public RenderTest::EngineFixture {
protected:
    void SetUp() override {
        // The base fixture is set up before any object is created. The target must exist before
        // MakeRig runs, because the rig takes its follow pointer from it.
        EngineFixture::SetUp();
        GameObject* camGo = GameObject::Create("Main Camera");
        camGo->SetTag("MainCamera");
        cam = camGo->AddComponent<Camera>();
        brain = camGo->AddComponent<CameraBrain>();
        // Long enough that a blend is still under way after one frame, short enough that it has
        // ended after 40.
        brain->blendTime = 0.5f;
        target = GameObject::Create("Player")->transform();
        rig = MakeRig("InGame", 10);
    }
    // Damping is zero, so a rig sits exactly at target plus offset unless a test changes it.
    // lookAt stays unset.
    VirtualCamera* MakeRig(const char* name, int priority) {
        auto* v = GameObject::Create(name)->AddComponent<VirtualCamera>();
        v->follow = target;
        v->followOffset = {0, 4, -8};
        v->damping = {0, 0, 0};
        v->fieldOfView = 60;
        v->priority = priority;
        return v;
    }
    // Reads the real camera, not the rig, so it includes blending.
    Vector3 CamPos() const { return cam->transform()->position(); }

    Camera* cam = nullptr;
    CameraBrain* brain = nullptr;
    Transform* target = nullptr;
    VirtualCamera* rig = nullptr;
};

TEST_F(FollowRigTest, FollowsAtTheOffsetAndLooksAtTheTarget) {
    rig->lookAt = target;
    target->SetPosition({1, 0, 20});
    Frames(1);
    // Target (1, 0, 20) plus offset (0, 4, -8) gives (1, 4, 12).
    EXPECT_LT(Vector3::Distance(CamPos(), {1, 4, 12}), 1e-4f);
    Vector3 toTarget = (target->position() - CamPos()).Normalized();
    // A dot product of 0.9999 allows less than one degree between the two directions.
    EXPECT_GT(Vector3::Dot(cam->transform()->forward(), toTarget), 0.9999f);
    Vector3 s = cam->WorldToScreenPoint(target->position());
    EXPECT_NEAR(s.x, Screen::width() / 2.0f, 0.5f);
    EXPECT_NEAR(s.y, Screen::height() / 2.0f, 0.5f);
}

TEST_F(FollowRigTest, DampingLagsThenCatchesUp) {
    rig->damping = {0.2f, 0, 0.2f};
    Frames(1);  // first frame snaps
    EXPECT_LT(Vector3::Distance(CamPos(), {0, 4, -8}), 1e-4f);
    target->SetPosition({10, 5, 0});
    // The goal is now (10, 9, -8). After one frame x must have started moving but still be far
    // from 10.
    Frames(1);
    Vector3 p = CamPos();
    EXPECT_GT(p.x, 0.1f);
    EXPECT_LT(p.x, 2.0f) << "x lags behind";
    EXPECT_NEAR(p.y, 9, 1e-4) << "an undamped axis follows at once";
    Frames(120);
    EXPECT_LT(Vector3::Distance(CamPos(), {10, 9, -8}), 1e-3f);
}

TEST_F(FollowRigTest, DisablingTheRigLeavesTheCameraWhereItIs) {
    Frames(1);
    Vector3 before = CamPos();
    // No other rig exists to take over, so the brain has no active rig and must not touch the
    // camera.
    rig->SetEnabled(false);
    target->SetPosition({0, 0, 50});
    Frames(5);
    EXPECT_EQ(CamPos(), before);
    EXPECT_EQ(brain->activeVirtualCamera(), nullptr);
    // Enabled again, it takes over with a blend, ending on the target.
    rig->SetEnabled(true);
    Frames(1);
    EXPECT_TRUE(brain->isBlending());
    Frames(60);
    EXPECT_FALSE(brain->isBlending());
    EXPECT_LT(Vector3::Distance(CamPos(), {0, 4, 42}), 1e-3f);
}

TEST_F(FollowRigTest, FieldOfViewBlendsBetweenRigs) {
    Frames(1);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 60);
    VirtualCamera* finale = MakeRig("Finale", 20);
    finale->fieldOfView = 90;
    Frames(1);
    EXPECT_EQ(brain->activeVirtualCamera(), finale);
    float early = cam->fieldOfView;
    // A value strictly between 60 and 90 proves a blend, since a cut would give 90 at once.
    EXPECT_GT(early, 60);
    EXPECT_LT(early, 90);
    Frames(10);
    EXPECT_GT(cam->fieldOfView, early);
    Frames(30);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 90);
    // The rig's own field of view changing is followed directly (no new blend).
    finale->fieldOfView = 75;
    Frames(1);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 75);
    // Deactivating the whole object counts like disabling the rig: the lower priority one takes
    // over again, blending from 75 back to 60.
    finale->gameObject()->SetActive(false);
    Frames(40);
    EXPECT_EQ(brain->activeVirtualCamera(), rig);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 60);
}

TEST_F(FollowRigTest, DestroyedTargetKeepsTheLastPose) {
    Frames(1);
    // The rig still follows the destroyed object, so the frames after this must not turn the
    // camera's position into NaN or infinity.
    Object::Destroy(target->gameObject());
    Frames(3);
    EXPECT_TRUE(CamPos().IsFinite());
}

}  // namespace
