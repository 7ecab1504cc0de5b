#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "PlayerFixture.h"
#include "engine/anim/Animator.h"
#include "engine/audio/Audio.h"
#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/io/Paths.h"
#include "engine/physics/BoxCollider.h"
#include "game/CharacterGraphicSpawner.h"
#include "game/FinishLineControl.h"
#include "game/MultiplierHoopControl.h"
#include "game/RailSliderControl.h"

namespace {
using Game::PlayerControl;
using State = PlayerControl::CharacterState;
using Engine::Vector3;

using PlayerTest = BillowTest::PlayerFixture;

TEST_F(PlayerTest, TheSpawnedGirlIsBound) {
    ASSERT_NE(skirt, nullptr);
    EXPECT_NE(player->anim.Get(), nullptr);
    EXPECT_EQ(player->ragdollRigidbodies.size(), 5u);  // torso, two arms, two legs
    EXPECT_EQ(skirt->gameObject()->layer(), 7);
}

// Size steps: clamped to 0..80, the scale target follows, a size below zero kills (or ends the
// finale instead).
TEST_F(PlayerTest, SkirtSizeClampsAndKills) {
    struct Case {
        const char* name;
        State state;
        std::vector<int> steps;
        int size;
        float target;
        State after;
        bool finished;
    };
    const Case cases[] = {
        {"ten pieces of ten", State::Moving, std::vector<int>(10, 10), 80, 5.0f, State::Moving,
         false},
        {"a piece of three", State::Moving, {3}, 3, 1.15f, State::Moving, false},
        {"a cut at size 0", State::Moving, {-10}, 0, 0.0f, State::Dead, false},
        {"a cut deeper than the size", State::Moving, {5, -10}, 0, 0.0f, State::Dead, false},
        {"used up in the finale", State::FinalBlow, {5, -15}, 0, 1.0f, State::Idle, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        player->SetCurrentState(c.state);
        for (int s : c.steps) skirt->IncrementSkirt(s);
        EXPECT_EQ(skirt->SkirtSize(), c.size);
        EXPECT_FLOAT_EQ(skirt->TargetScale(), c.target);
        EXPECT_EQ(player->CurrentState(), c.after);
        EXPECT_EQ(player->Finished(), c.finished);
        // The physics takes the shrunk skirt's grind colliders as they are.
        RunFrames(2);
        EXPECT_EQ(CountProblems("unusable"), 0);
    }
}

// Once the level is decided nothing decides it again: a kill after the finale's end or after
// death changes nothing.
TEST_F(PlayerTest, KillDecidesTheLevelOnce) {
    player->SetCurrentState(State::FinalBlow);
    EXPECT_FALSE(player->Kill());  // ends the finale
    EXPECT_TRUE(player->Finished());
    EXPECT_FALSE(player->Kill());
    EXPECT_EQ(player->CurrentState(), State::Idle);
}

// A drag across the screen moves the target x by two runway widths per screen width.
TEST_F(PlayerTest, DragSteersTheTargetX) {
    struct Case {
        float from, to, x;
    };
    const Case cases[] = {{540, 1080, 2.0f},  // 4 units, clamped to the runway's half width
                          {540, 675, 1.0f},   // an eighth of the screen: half a runway
                          {540, 270, -2.0f},  // clamped on the other side
                          {540, 540, 0.0f}};  // held still
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        player->xPosition = 0;
        Engine::Input::Push(Engine::PointerDown{0, {c.from, 500}});
        RunFrames(1);
        Engine::Input::Push(Engine::PointerMove{{c.to, 500}});
        RunFrames(1);
        Engine::Input::Push(Engine::PointerUp{0, {c.to, 500}});
        RunFrames(1);
        EXPECT_NEAR(player->xPosition, c.x, 1e-4f);
    }
}

// Fans lift through the skirt: each once per level, thrusts 0.5 s apart at least, and only a
// fan whose up axis points up.
TEST_F(PlayerTest, FansLiftOnceAndOnlyFacingUp) {
    auto fan = [&](const char* name, Vector3 euler, float z) {
        auto* go = Engine::GameObject::Create(name);
        go->SetLayer(8);
        go->transform()->SetPosition({0, 1, z});
        go->transform()->SetEulerAngles(euler);
        auto* box = go->AddComponent<Engine::BoxCollider>();
        box->SetIsTrigger(true);
        return static_cast<Engine::Collider*>(box);
    };
    player->SetCurrentState(State::Moving);
    auto* up = fan("Up", {0, 0, 0}, 40);
    auto* second = fan("Second", {0, 0, 0}, 60);
    auto* sideways = fan("Sideways", {0, 0, 90}, 80);
    skirt->OnTriggerStay(sideways);
    EXPECT_EQ(skirt->FansHitSinceLastLeftGround(), 0);
    skirt->OnTriggerStay(up);
    skirt->OnTriggerStay(up);  // the same fan again: ignored
    EXPECT_EQ(skirt->FansHitSinceLastLeftGround(), 1);
    RunFrames(2);
    EXPECT_NEAR(player->Rigidbody()->velocity().y, 8.0f, 0.5f);
    skirt->OnTriggerStay(second);  // counted, but too soon for a second thrust
    EXPECT_EQ(skirt->FansHitSinceLastLeftGround(), 2);
    RunFrames(1);
    EXPECT_LT(player->Rigidbody()->velocity().y, 8.0f);
}

// A rail makes a running player slide and leaving it makes her run again; a dead player or one
// in the finale is never turned into a slide.
TEST_F(PlayerTest, RailsSlideOnlyFromRunning) {
    auto* rail = Engine::GameObject::Create("Rail");
    rail->SetLayer(13);
    rail->transform()->SetPosition({0, 0, 500});  // far away: only the calls below touch it
    auto* bar = rail->AddComponent<Engine::BoxCollider>();
    auto sliders = player->gameObject()->GetComponentsInChildren<Game::RailSliderControl>();
    ASSERT_EQ(sliders.size(), 2u);
    const struct {
        State before, during, after;
    } cases[] = {{State::Moving, State::Sliding, State::Moving},
                 {State::Dead, State::Dead, State::Dead},
                 {State::FinalBlow, State::FinalBlow, State::FinalBlow}};
    for (auto c : cases) {
        SCOPED_TRACE(PlayerControl::StateName(c.before));
        player->SetCurrentState(c.before);
        RunFrames(1);
        sliders[0]->OnTriggerStay(bar);
        EXPECT_EQ(player->CurrentState(), c.during);
        EXPECT_EQ(skirt->NumRailSlides(), c.during == State::Sliding ? 1 : 0);
        sliders[0]->OnTriggerExit(bar);
        EXPECT_EQ(player->CurrentState(), c.after);
    }
}

// The grind sliders leave the model for the player's root, so they must go with the model: a
// change of design that left them behind gave her another pair each time, and each pair adds
// its own velocity change on a rail, which soon flings her out of the level.
TEST_F(PlayerTest, AChangeOfDesignLeavesOnePairOfGrindSliders) {
    auto* spawner = player->gameObject()->GetComponentInChildren<Game::CharacterGraphicSpawner>();
    ASSERT_NE(spawner, nullptr);
    for (int change = 0; change < 2; ++change) {
        spawner->UpdateCharacterModel(nullptr);
        RunFrames(2);
    }
    EXPECT_EQ(player->gameObject()->GetComponentsInChildren<Game::RailSliderControl>().size(), 2u);
}

// Both sliders touching a rail in the same frames hold her at the slide's speed, never a
// multiple of it.
TEST_F(PlayerTest, SlidersOnARailHoldTheSlideSpeed) {
    auto sliders = player->gameObject()->GetComponentsInChildren<Game::RailSliderControl>();
    ASSERT_EQ(sliders.size(), 2u);
    auto* rail = Engine::GameObject::Create("Rail");
    rail->SetLayer(13);
    rail->transform()->SetPosition({0, 0, 500});
    auto* bar = rail->AddComponent<Engine::BoxCollider>();
    player->SetCurrentState(State::Moving);
    RunFrames(2);
    const float slide = player->VelocityForward() * 2.0f;
    for (int frame = 0; frame < 10; ++frame) {
        SCOPED_TRACE(frame);
        for (auto* s : sliders) s->OnTriggerStay(bar);
        RunFrames(1);
        ASSERT_EQ(player->CurrentState(), State::Sliding);
        EXPECT_NEAR(player->Rigidbody()->velocity().z, slide, 0.25f * slide);
    }
}

// Fallen into a gap short of the next stretch of track, she runs into its face: she drops to
// the death below instead of being held up there for ever by the push forward (a level that
// never ended).
TEST_F(PlayerTest, AgainstTheTracksFaceOverAGapSheFalls) {
    // The ground ends at z 150; she sinks half a unit over the four-unit gap and meets the
    // next stretch's face.
    auto* next = Engine::GameObject::Create("Next Track");
    next->SetLayer(9);
    next->transform()->SetPosition({0, -0.5f, 164});
    next->AddComponent<Engine::BoxCollider>()->SetSize({10, 1, 20});
    player->SetCurrentState(State::Moving);
    RunFrames(60 * 20);
    EXPECT_LT(player->Rigidbody()->position().z, 154.0f) << "she did not get over the gap";
    EXPECT_LT(player->Rigidbody()->position().y, -3.0f) << "held against the face at z " << player->Rigidbody()->position().z;
}

// The rail grind loops exactly while she slides, once per slide, and stops on every way out:
// off the rail, over the finish line, a death, and the player going away in a reload.
TEST_F(PlayerTest, TheRailGrindSoundsOnlyWhileSliding) {
    struct SoundOn {
        explicit SoundOn(const std::string& log) {
            Engine::Paths::SetDataPath(BILLOW_SOURCE_DIR "/content");
            opened = Engine::EventLog::Open(log);
            Engine::Audio::Init(nullptr);  // no device: the same calls and records
        }
        ~SoundOn() {
            Engine::Audio::Shutdown();
            Engine::EventLog::Close();
            Engine::Paths::SetDataPath("");
        }
        bool opened;
    } sound(dir + "/events.jsonl");
    ASSERT_TRUE(sound.opened);
    size_t seen = 0;
    auto grind = [&] {  // the grind's starts and stops since the last call
        std::vector<std::string> out;
        auto lines = BillowTest::ReadLines(dir + "/events.jsonl");
        for (; seen < lines.size(); ++seen) {
            auto r = nlohmann::json::parse(lines[seen]);
            if (r.value("name", "") != "rail_grind") continue;
            if (r["type"] == "sound_started")
                out.push_back(r.value("loop", false) ? "loop" : "once");
            if (r["type"] == "sound_stopped") out.push_back("stop");
        }
        return out;
    };

    auto* rail = Engine::GameObject::Create("Rail");
    rail->SetLayer(13);
    rail->transform()->SetPosition({0, 0, 500});
    auto* bar = rail->AddComponent<Engine::BoxCollider>();
    auto* slider = player->gameObject()->GetComponentInChildren<Game::RailSliderControl>();
    ASSERT_NE(slider, nullptr);
    auto* finish = Engine::GameObject::Create("Finish")->AddComponent<Game::FinishLineControl>();
    const struct {
        const char* way;
        std::function<void()> leave;
    } ways[] = {
        {"off the rail", [&] { slider->OnTriggerExit(bar); }},
        {"over the finish line", [&] { finish->OnTriggerEnter(collider); }},
        {"a death", [&] { player->Kill(); }},
        {"a reload",
         [&] {
             Engine::Object::Destroy(player->gameObject());
             RunFrames(1);
         }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        player->SetCurrentState(State::Moving);
        RunFrames(1);
        EXPECT_TRUE(grind().empty()) << "running makes no grind";
        for (int frame = 0; frame < 3; ++frame) {  // three frames on the rail, one loop
            slider->OnTriggerStay(bar);
            RunFrames(1);
        }
        ASSERT_EQ(player->CurrentState(), State::Sliding);
        EXPECT_EQ(grind(), std::vector<std::string>{"loop"});
        w.leave();
        EXPECT_EQ(grind(), std::vector<std::string>{"stop"});
    }
}

// Three hoops x2, x3, x5 with a skirt of 40: 40 -> 25 -> 10 -> below zero at the third, which
// is still the reached hoop; its lock multiplies the level's coins; the hop after the finale
// passes no further hoop.
TEST_F(PlayerTest, HoopsTakeSizeAndTheLastReachedMultiplies) {
    auto hoop = [&](int multiplier, float y) {
        auto* go = Engine::GameObject::Create("Hoop x" + std::to_string(multiplier));
        go->transform()->SetPosition({0, y, 20});
        auto* h = go->AddComponent<Game::MultiplierHoopControl>();
        h->multiplierValue = multiplier;
        return h;
    };
    auto* h2 = hoop(2, 4);
    auto* h3 = hoop(3, 7);
    auto* h5 = hoop(5, 10);
    auto* h8 = hoop(8, 13);
    for (int i = 0; i < 10; ++i) currency->IncrementCoin();
    skirt->IncrementSkirt(40);
    player->SetCurrentState(State::FinalBlow);
    h2->OnTriggerEnter(collider);
    EXPECT_EQ(skirt->SkirtSize(), 25);
    h3->OnTriggerEnter(collider);
    EXPECT_EQ(skirt->SkirtSize(), 10);
    h5->OnTriggerEnter(collider);
    EXPECT_TRUE(player->Finished());
    EXPECT_EQ(player->CurrentState(), State::Idle);
    h8->OnTriggerEnter(collider);  // the hop after the finale
    EXPECT_FALSE(h8->HasActivated());
    EXPECT_EQ(Game::MultiplierHoopControl::MultiplierReached(), h5);
    RunFrames(40);  // 0.5 s later the reached hoop is locked
    EXPECT_TRUE(h5->Locked());
    EXPECT_EQ(currency->CoinsCollectedThisLevel(), 50);
    EXPECT_EQ(currency->Coins(), 10);  // the balance is paid by the win screen, not here
}

}  // namespace
