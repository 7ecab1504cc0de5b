// Animators and particle systems written in scene files: their fields load, the controller
// comes from the asset database, and a bad controller path names the file.

#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/core/ContentError.h"
#include "engine/data/SceneFile.h"
#include "tests/engine/anim/AnimFixture.h"

using namespace Engine;

namespace {

// Parses JSON scene text with SceneFile::Parse, hands the document to SceneFile::Build and
// inspects the components of the first root object. One test reads back what the fields became,
// then plays the particle system for a few frames to see the loaded burst fire. The other expects
// the same two calls to end in a ContentError. The fixture supplies the engine and its fixed frame
// length.
class AnimContentTest : public AnimTest::Fixture {};

TEST_F(AnimContentTest, SceneFilesSetAnimatorAndParticleFields) {
    const char* text = R"({"objects": [{"name": "Canvas", "components": [
        {"type": "Animator", "fields": {
            "controller": {"asset": "animators/Screen.animator.json"},
            "updateMode": 1, "keepAnimatorStateOnDisable": true}},
        {"type": "ParticleSystem", "fields": {
            "main": {"startLifetime": {"min": 0.5, "max": 1.5}, "startColor": "#FF8000",
                     "playOnAwake": false, "loop": false},
            "emission": {"rateOverTime": 0, "bursts": [{"time": 0.1, "count": 12}]},
            "shape": {"shapeType": 0, "radius": 0.25, "rotation": [0, 40, 0]},
            "colorOverLifetime": {"enabled": true, "color": {
                "colorKeys": [{"color": "#FFFFFF", "time": 1}, {"color": "#000000", "time": 0}],
                "alphaKeys": [{"alpha": 1, "time": 0}, {"alpha": 0, "time": 1}]}}}}]}]})";
    auto doc = SceneFile::Parse("scenes/Test.scene.json", text);
    // at(0) throws on an empty root list, so a scene that built nothing fails here and not through
    // a bad pointer.
    GameObject* go = SceneFile::Build(*doc, nullptr, nullptr).roots.at(0);

    auto* a = go->GetComponent<Animator>();
    // Ends the test if no controller was attached, because the next check dereferences it.
    ASSERT_TRUE(a->isInitialized());
    EXPECT_EQ(a->controller()->path(), "animators/Screen.animator.json");
    EXPECT_EQ(a->updateMode(), AnimatorUpdateMode::UnscaledTime);
    EXPECT_TRUE(a->keepAnimatorStateOnDisable());
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).name, "Hidden");

    auto* ps = go->GetComponent<ParticleSystem>();
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_FLOAT_EQ(ps->main().startLifetime.min, 0.5f);
    // The green byte of #FF8000 is 0x80, so the channel is 128 / 255, about 0.502.
    EXPECT_FLOAT_EQ(ps->main().startColor.g, float(0x80) / 255.0f);
    EXPECT_EQ(ps->shape().shapeType, ParticleSystemShapeType::Sphere);
    EXPECT_FLOAT_EQ(ps->shape().radius, 0.25f);
    EXPECT_FLOAT_EQ(ps->shape().rotation.y, 40.0f);
    ASSERT_EQ(ps->emission().bursts.size(), 1u);
    EXPECT_EQ(ps->emission().bursts[0].count, 12);
    EXPECT_EQ(ps->emission().bursts[0].cycles, 1);  // left out: the default
    // Keys written out of order are used in time order.
    EXPECT_FLOAT_EQ(ps->colorOverLifetime().color.colorKeys[0].time, 0.0f);
    // Black sits at 0 and white at 1 once sorted, so a quarter of the way along red is 0.25.
    EXPECT_NEAR(ps->colorOverLifetime().color.Evaluate(0.25f).r, 0.25f, 1e-5f);
    ps->Play();
    // Three frames make 0.15 s: past the burst at 0.1 s and short of the 0.5 s minimum lifetime,
    // so all 12 particles are alive. The rate of 0 adds none.
    Frames(3);
    EXPECT_EQ(ps->particleCount(), 12u);
}

TEST_F(AnimContentTest, AMissingControllerIsAContentErrorNamingIt) {
    const char* text = R"({"objects": [{"components": [{"type": "Animator",
        "fields": {"controller": {"asset": "animators/Nope.animator.json"}}}]}]})";
    try {
        auto doc = SceneFile::Parse("scenes/Test.scene.json", text);
        SceneFile::Build(*doc, nullptr, nullptr);
        FAIL() << "accepted";
    } catch (const ContentError& e) {
        EXPECT_NE(std::string(e.what()).find("Nope.animator.json"), std::string::npos) << e.what();
    }
}

}  // namespace
