// Animator: loading controllers, transitions on each kind of condition, timed events calling
// named handlers, Play, drivers, and the frame's advance.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/anim/IAnimatorDriver.h"
#include "engine/core/ContentError.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/io/Paths.h"
#include "tests/engine/anim/AnimFixture.h"

using namespace Engine;

namespace {

// Answers animation events by name and records them as "Name(argument)@state".
class EventRecorder : public Behaviour {
public:
    // Handled events in the order they arrived. Tests compare the whole list, so an extra, lost or
    // reordered call shows up.
    std::vector<std::string> calls;
    std::function<void(const std::string&)> onDeactivate;
    // Registers one handler per name. The lambda copies the name pointer, which stays valid
    // because it points to a string literal, and it captures this, so the handlers rely on the
    // recorder being alive.
    void Awake() override {
        for (const char* name : {"Step", "Begin", "Deactivate", "OnFallAnimationCompleted"})
            RegisterMessage(name, [this, name](const std::string& arg) {
                // Looked up when the event arrives, since Make adds the recorder before the
                // animator exists.
                auto* a = GetComponent<Animator>();
                // The entry is written before the object is switched off below, so the state name
                // is still the one that fired the event.
                calls.push_back(std::string(name) + "(" + arg + ")@" +
                                a->GetCurrentAnimatorStateInfo(0).name);
                if (std::string(name) == "Deactivate") gameObject()->SetActive(false);
            });
    }
};

// Stands in for a driver on the animator's object: it notes the current state at each Drive call,
// so a test can tell how often and at what point of the advance drivers are called.
class DriverProbe : public Component, public IAnimatorDriver {
public:
    std::vector<std::string> seen;
    void Drive(const Animator& a, float dt) override {
        seen.push_back(a.GetCurrentAnimatorStateInfo(0).name);
        lastDt = dt;
    }
    // Starts at -1, a value no real step has, so a driver that was not called cannot look like one
    // that got 0.
    float lastDt = -1;
};

// Loads from memory under a fixed file name, the one BadAssetTest expects back from
// ContentError::file().
std::shared_ptr<AnimatorController> Parse(const std::string& json) {
    return AnimatorController::LoadFromText(json, "test.animator.json");
}

class AnimatorTest : public AnimTest::Fixture {
protected:
    // Builds an object with a recorder and an animator and gives it the controller last. A null
    // controller is allowed and leaves the animator uninitialized.
    Animator* Make(std::shared_ptr<AnimatorController> c, const char* name = "Screen") {
        GameObject* go = GameObject::Create(name);
        // Each call replaces the pointer, so after two calls recorder belongs to the second
        // object.
        recorder = go->AddComponent<EventRecorder>();
        auto* a = go->AddComponent<Animator>();
        a->SetController(std::move(c));
        return a;
    }
    EventRecorder* recorder = nullptr;
};

// ---------------------------------------------------------------------------------------------
// A screen's life through the shipped controller and the engine loop

TEST_F(AnimatorTest, ScreenEntersShowsAndItsExitEndEventDeactivatesTheObjectOnce) {
    Animator* a = Make(AnimatorController::Load("animators/Screen.animator.json"));
    ASSERT_TRUE(a->isInitialized());
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).name, "Hidden");

    // The parameter alone moves nothing; the transition is taken in the next frame's advance.
    a->SetBool("Active", true);
    Frames(1);  // Hidden (no length) leaves for the entrance at once
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).name, "Entrance");
    // Entrance began at 0 in the frame that entered it, so six more frames reach 0.30 s of its
    // 0.35 s. The checks sit at 0.30 and 0.40 s, clear of rounding at the boundary.
    Frames(6);
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).name, "Entrance");
    Frames(2);  // past its 0.35 s
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).name, "Shown");

    a->SetBool("Active", false);
    Frames(1);
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).name, "Exit");
    // Five frames reach 0.25 s of the exit, just before its end event at 0.3 s.
    Frames(5);
    EXPECT_TRUE(recorder->calls.empty());
    Frames(2);  // past 0.3 s into the exit: the end event
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"Deactivate()@Exit"});
    EXPECT_FALSE(a->gameObject()->activeSelf());
    // More frames on the inactive object must not fire the end event again.
    Frames(10);
    EXPECT_EQ(recorder->calls.size(), 1u);

    // Shown again, it starts over from the default state with the parameters' defaults.
    a->gameObject()->SetActive(true);
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).name, "Hidden");
    EXPECT_FALSE(a->GetBool("Active"));
}

TEST_F(AnimatorTest, KeepStateOnDisableResumesWhereItWas) {
    Animator* a = Make(AnimatorController::Load("animators/Screen.animator.json"));
    a->SetKeepAnimatorStateOnDisable(true);
    a->SetBool("Active", true);
    // One direct step, without the engine loop, takes the screen from Hidden to Entrance, giving
    // it a state and a parameter that both differ from the defaults.
    a->Update(0.1f);
    a->gameObject()->SetActive(false);
    a->gameObject()->SetActive(true);
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).name, "Entrance");
    EXPECT_TRUE(a->GetBool("Active"));
}

TEST_F(AnimatorTest, UnscaledAnimatorsRunWhileTheGameIsPausedAndOthersWait) {
    Animator* scaled = Make(AnimatorController::Load("animators/Screen.animator.json"), "A");
    Animator* unscaled = Make(AnimatorController::Load("animators/Screen.animator.json"), "B");
    unscaled->SetUpdateMode(AnimatorUpdateMode::UnscaledTime);
    EXPECT_EQ(scaled->controller(), unscaled->controller());  // loaded once, shared
    scaled->SetBool("Active", true);
    unscaled->SetBool("Active", true);
    // Both animators need this frame at normal speed to enter Entrance. With the time scale
    // already at 0, the scaled one would have to be checked in Hidden instead.
    Frames(1);
    Time::SetTimeScale(0.0f);
    Frames(4);
    EXPECT_FLOAT_EQ(scaled->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0f);
    // Four frames of 0.05 s give 0.2 s of the 0.35 s entrance, about 0.571, while the scaled
    // animator stays at the start.
    EXPECT_NEAR(unscaled->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.2f / 0.35f, 1e-4f);
}

// ---------------------------------------------------------------------------------------------
// Transitions on each kind of condition

const char* kConditions = R"({
  "parameters": [
    {"name": "On", "type": "Bool"}, {"name": "Speed", "type": "Float", "default": 0.5},
    {"name": "Side", "type": "Int"}, {"name": "Go", "type": "Trigger"}],
  "layers": [{"states": [
      {"name": "Start", "length": 1, "loop": true}, {"name": "Bool"}, {"name": "NotBool"},
      {"name": "Fast"}, {"name": "Slow"}, {"name": "Left"}, {"name": "NotZero"},
      {"name": "Triggered"}],
    "transitions": [
      {"from": "Start", "to": "Bool", "conditions": [{"parameter": "On", "mode": "If"}]},
      {"from": "Start", "to": "Fast",
       "conditions": [{"parameter": "Speed", "mode": "Greater", "threshold": 2}]},
      {"from": "Start", "to": "Slow",
       "conditions": [{"parameter": "Speed", "mode": "Less", "threshold": 0.1}]},
      {"from": "Start", "to": "Left",
       "conditions": [{"parameter": "Side", "mode": "Equals", "threshold": -1}]},
      {"from": "Start", "to": "NotZero",
       "conditions": [{"parameter": "Side", "mode": "NotEqual", "threshold": 0}]},
      {"from": "Start", "to": "Triggered", "conditions": [{"parameter": "Go", "mode": "If"}]}
    ]}]})";

// One row of the table: set changes parameters on a fresh animator, a single Update of advance
// seconds follows, and expected names the state it must end in.
struct ConditionCase {
    const char* name;
    std::function<void(Animator&)> set;
    float advance;
    const char* expected;
};
// GoogleTest finds this overload through the argument's namespace and prints the case name in its
// messages in place of raw bytes. It must stay in the same namespace as the struct.
void PrintTo(const ConditionCase& c, std::ostream* os) {
    *os << c.name;
}

// Takes Make and the engine from AnimatorTest and the table row from WithParamInterface.
class ConditionTest : public AnimatorTest, public ::testing::WithParamInterface<ConditionCase> {};

TEST_P(ConditionTest, TakesTheTransitionWhoseConditionsHold) {
    // With the defaults no transition holds: Speed 0.5 lies between the Less threshold 0.1 and the
    // Greater threshold 2, Side is 0, and On and Go are unset. Whatever a case sets is therefore
    // the sole cause of a move.
    Animator* a = Make(Parse(kConditions));
    GetParam().set(*a);
    a->Update(GetParam().advance);
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).name, GetParam().expected);
}

// Each case gets its own animator, so rows do not affect one another. The last argument turns the
// case name into the test name, which GoogleTest requires to be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Modes, ConditionTest,
    ::testing::Values(
        ConditionCase{"NothingSet", [](Animator&) {}, 0.1f, "Start"},
        ConditionCase{"BoolIf", [](Animator& a) { a.SetBool("On", true); }, 0.1f, "Bool"},
        ConditionCase{"FloatGreater", [](Animator& a) { a.SetFloat("Speed", 2.5f); }, 0.1f, "Fast"},
        ConditionCase{"FloatAtThresholdIsNotGreater", [](Animator& a) { a.SetFloat("Speed", 2); },
                      0.1f, "Start"},
        ConditionCase{"FloatLess", [](Animator& a) { a.SetFloat("Speed", 0.0f); }, 0.1f, "Slow"},
        ConditionCase{"IntEquals", [](Animator& a) { a.SetInteger("Side", -1); }, 0.1f, "Left"},
        ConditionCase{"IntNotEqual", [](Animator& a) { a.SetInteger("Side", 1); }, 0.1f, "NotZero"},
        ConditionCase{"Trigger", [](Animator& a) { a.SetTrigger("Go"); }, 0.1f, "Triggered"},
        ConditionCase{"ResetTrigger",
                      [](Animator& a) {
                          // Set and taken back before any Update, so the trigger must leave no
                          // trace when conditions are evaluated.
                          a.SetTrigger("Go");
                          a.ResetTrigger("Go");
                      },
                      0.1f, "Start"},
        ConditionCase{"FirstInFileOrderWins",
                      [](Animator& a) {
                          // Three transitions hold here: Side equals -1, Side is not 0, and Go is
                          // set. Left stands first among them in the file, so it wins although the
                          // trigger was set before the integer.
                          a.SetTrigger("Go");
                          a.SetInteger("Side", -1);
                      },
                      0.1f, "Left"},
        ConditionCase{"WrongTypeIsIgnored", [](Animator& a) { a.SetFloat("On", 1); }, 0.1f,
                      "Start"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnimatorTest, ExitTimeWaitsForItsMomentAndATriggerIsUsedOnce) {
    // Two states that send each other back and forth: A leaves at three quarters of its loop if Go
    // is set, B leaves at its end as long as Hold is false.
    const char* json = R"({
      "parameters": [{"name": "Go", "type": "Trigger"}, {"name": "Hold", "type": "Bool"}],
      "layers": [{"states": [{"name": "A", "length": 1, "loop": true}, {"name": "B", "length": 0.5}],
        "transitions": [
          {"from": "A", "to": "B", "hasExitTime": true, "exitTime": 0.75,
           "conditions": [{"parameter": "Go", "mode": "If"}]},
          {"from": "B", "to": "A", "hasExitTime": true, "exitTime": 1,
           "conditions": [{"parameter": "Hold", "mode": "IfNot"}]}]}]})";
    Animator* a = Make(Parse(json));
    // Set well before the exit time. The trigger has to stay set through an Update that cannot use
    // it yet.
    a->SetTrigger("Go");
    a->Update(0.5f);
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).name, "A");  // 0.5 < 0.75
    a->Update(0.3f);
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).name, "B");  // passed 0.75 with the trigger set
    // B lasts 0.5 s, so this step reaches its exit time of 1. Hold was left at false, which
    // satisfies IfNot.
    a->Update(0.5f);
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).name, "A");
    // The trigger went with the first transition: passing 0.75 again stays in A.
    a->Update(1.0f);
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).name, "A");
    // A looping state offers its exit time once per loop: set in the middle of a loop, the
    // trigger waits for the next pass.
    a->Update(0.1f);  // 0.1 s into the second loop
    a->SetTrigger("Go");
    // Now 0.6 s into the second loop, before 0.75. The 0.75 passed in the first loop does not
    // count for a trigger set later.
    a->Update(0.5f);
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).name, "A");
    // The step runs from 0.6 to 0.8 s of the loop and crosses 0.75.
    a->Update(0.2f);
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).name, "B");
}

TEST_F(AnimatorTest, AnyStateTransitionsLeaveEveryStateButNotThemselvesAndTheFallEndsOnce) {
    Animator* a = Make(AnimatorController::Load("animators/Character.animator.json"));
    a->SetBool("Walking", true);
    a->Update(0.1f);
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).name, "Run");
    EXPECT_TRUE(a->IsInTransition(0));  // 0.15 s blend from Idle
    EXPECT_EQ(a->GetPreviousAnimatorStateInfo(0).name, "Idle");
    // Run was entered at blend time 0, so this step puts the blend at 0.1 of 0.15 s, about two
    // thirds. The next one makes 0.2 s and completes it.
    a->Update(0.1f);
    EXPECT_NEAR(a->GetTransitionProgress(0), 0.1f / 0.15f, 1e-4f);
    a->Update(0.1f);
    EXPECT_FALSE(a->IsInTransition(0));
    // Fail stays true from here on, so the any-state transition's condition holds in every later
    // Update.
    a->SetBool("Fail", true);
    a->Update(0.05f);
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).name, "Fail");
    a->Update(0.6f);  // Fail does not restart itself
    // 0.6 s is half of the state's length, which makes it 1.2 s. A restart on each Update would
    // have put the time back to 0.
    EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-4f);
    a->SetBool("Dance", true);  // the dance waits while "Fail" holds
    a->Update(0.1f);
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).name, "Fail");
    EXPECT_TRUE(recorder->calls.empty());
    // The fall's end event reaches the character's callback once; the state does not loop.
    a->Update(0.6f);
    a->Update(2.0f);
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"OnFallAnimationCompleted()@Fail"});
}

TEST_F(AnimatorTest, LayersRunSideBySide) {
    Animator* a = Make(AnimatorController::Load("animators/StoreDisplay.animator.json"));
    // Layer 1 is read below, so the test stops here if the controller lacks it.
    ASSERT_EQ(a->layerCount(), 2);
    a->SetBool("Active", true);
    a->SetTrigger("Jiggle");
    // A single Update serves both layers: the bool moves layer 0 and the trigger moves layer 1,
    // neither holding the other back.
    a->Update(0.05f);
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).name, "Entrance");
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(1).name, "Jiggle");
    a->Update(0.2f);
    a->SetTrigger("Jiggle");  // "Any" to itself allowed here: the jiggle starts over
    a->Update(0.05f);
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(1).name, "Jiggle");
    // This is the check that proves the restart. The name is the same either way, but without a
    // restart the jiggle would be 0.25 s in.
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(1).normalizedTime, 0.0f);
    a->Update(0.45f);
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(1).name, "Still");
}

// ---------------------------------------------------------------------------------------------
// Events

const char* kEvents = R"({
  "parameters": [{"name": "Leave", "type": "Bool"}],
  "layers": [{"states": [
      {"name": "Loop", "length": 1, "loop": true, "events": [
        {"time": 0, "function": "Begin"}, {"time": 0.5, "function": "Step", "parameter": "half"}]},
      {"name": "Once", "length": 0.4, "events": [
        {"time": 0.2, "function": "Step", "parameter": "a"}, {"time": 0.4, "function": "Deactivate"},
        {"time": 0.4, "function": "Step", "parameter": "after"}, {"time": 0.1, "function": "Nobody"}]}],
    "transitions": [{"from": "Loop", "to": "Once",
                     "conditions": [{"parameter": "Leave", "mode": "If"}]}]}]})";

TEST_F(AnimatorTest, EventsFireOnceEachTimeTheirMomentIsPassed) {
    // Loop is the default state, so its event at time 0 is due in the first Update, not when the
    // controller is set.
    Animator* a = Make(Parse(kEvents));
    a->Update(0.25f);
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"Begin()@Loop"});  // time 0 on entry
    a->Update(0.25f);                                                      // exactly 0.5
    // From 0.5 to 0.75 s: the moment reached exactly by the previous step was used there and must
    // not fire again here.
    a->Update(0.25f);
    a->Update(2.0f);  // a long frame passes two loops: each event once per loop
    // The long step goes from 0.75 to 2.75 s and passes 1.0, 1.5, 2.0 and 2.5, adding Begin, Step,
    // Begin, Step in time order to the two calls made before.
    EXPECT_EQ(recorder->calls,
              (std::vector<std::string>{"Begin()@Loop", "Step(half)@Loop", "Begin()@Loop",
                                        "Step(half)@Loop", "Begin()@Loop", "Step(half)@Loop"}));
}

TEST_F(AnimatorTest, AnEndEventThatDeactivatesStopsTheRestAndUnhandledEventsWarnOnce) {
    Animator* a = Make(Parse(kEvents));
    a->Update(0.1f);
    // Drops the Begin that Loop fired on entry, leaving just what Once does.
    recorder->calls.clear();
    a->SetBool("Leave", true);
    a->Update(0.1f);
    ASSERT_EQ(a->GetCurrentAnimatorStateInfo(0).name, "Once");
    // Reaches 0.1 s of Once, where the event nobody handles is due. It is listed last but goes by
    // its time, not its place in the list.
    a->Update(0.1f);
    a->Update(0.5f);  // past the end: "Deactivate" switches the object off before "after"
    // The step to 0.6 s passes "a" at 0.2 s, then two events that share 0.4 s. They run in listed
    // order, so Deactivate comes first and the other is dropped.
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"Step(a)@Once", "Deactivate()@Once"}));
    EXPECT_FALSE(a->gameObject()->activeSelf());
    EXPECT_EQ(ProblemsContaining("'Nobody'"), 1);
    a->gameObject()->SetActive(true);
    a->Play("Once", 0, 0.0f);
    // Passes the unhandled event at 0.1 s a second time and stops short of 0.2 s. The count must
    // stay at 1 even though the object was switched off and on in between.
    a->Update(0.15f);
    EXPECT_EQ(ProblemsContaining("'Nobody'"), 1);
}

TEST_F(AnimatorTest, PlayJumpsToAStateAndATimeAndRefusesUnknownStates) {
    Animator* a = Make(Parse(kEvents));
    // The time is a fraction of the state's length: 0.5 of 0.4 s starts it at 0.2 s. Events before
    // that point are skipped, one exactly on it still fires.
    a->Play("Once", 0, 0.5f);
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).name, "Once");
    EXPECT_FLOAT_EQ(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f);
    a->Update(0.05f);
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"Step(a)@Once"});  // at exactly 0.2 s
    a->Play("Once");  // already playing: keeps its time
    // 0.2 s plus the 0.05 s step is 0.25 s, and 0.25 / 0.4 is 0.625.
    EXPECT_NEAR(a->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.625f, 1e-5f);
    a->Play("Loop", -1, 0.0f);  // layer -1 finds it
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).name, "Loop");
    // Asked for twice to show that the animator stays in Loop and that repeats add no second
    // report.
    a->Play("Missing", 0, 0.0f);
    a->Play("Missing", 0, 0.0f);
    EXPECT_EQ(a->GetCurrentAnimatorStateInfo(0).name, "Loop");
    EXPECT_EQ(ProblemsContaining("'Missing'"), 1);
}

TEST_F(AnimatorTest, DriversSeeTheStateAfterEveryAdvance) {
    Animator* a = Make(AnimatorController::Load("animators/Screen.animator.json"));
    auto* probe = a->gameObject()->AddComponent<DriverProbe>();
    a->SetSpeed(2.0f);
    // The refused value must leave the earlier 2 in force, which the step length below confirms.
    a->SetSpeed(-1.0f);  // refused
    a->SetBool("Active", true);
    Frames(2);
    // The first frame already reports Entrance, not Hidden, so drivers run after the transition
    // has been taken, once per frame.
    EXPECT_EQ(probe->seen, (std::vector<std::string>{"Entrance", "Entrance"}));
    // Drivers get the animator's own step: the 0.05 s frame times the speed of 2, or 0.1 s.
    EXPECT_FLOAT_EQ(probe->lastDt, 2 * AnimTest::Fixture::kFrame);
}

TEST_F(AnimatorTest, WithoutAControllerNothingRunsAndParametersWarnOnce) {
    Animator* a = Make(nullptr);
    EXPECT_FALSE(a->isInitialized());
    // Repeated on purpose: the second call must not add a second warning. Play below has a warning
    // of its own, and Update and GetBool add none.
    a->SetBool("Active", true);
    a->SetBool("Active", true);
    a->Play("Shown");
    a->Update(1.0f);
    EXPECT_FALSE(a->GetBool("Active"));
    EXPECT_EQ(a->layerCount(), 0);
    EXPECT_EQ(ProblemsContaining("not playing a controller"), 2);  // one for set, one for play
    // A controller given later starts the animator as usual; the earlier refusals do not stick.
    a->SetController(AnimatorController::Load("animators/Screen.animator.json"));
    EXPECT_TRUE(a->isInitialized());
}

// ---------------------------------------------------------------------------------------------
// Assets

TEST(AnimatorControllerTest, EveryShippedControllerLoads) {
    namespace fs = std::filesystem;
    // Counts what was loaded, so an empty folder cannot pass for success.
    int n = 0;
    // Each entry is loaded whatever its extension, so anything else put in this folder makes the
    // test fail. The iterator itself throws if the folder does not exist.
    for (auto& e : fs::directory_iterator(fs::path(BILLOW_SOURCE_DIR) / "content/animators")) {
        // Adds the path to a failure message, which would otherwise not say which entry was at
        // fault.
        SCOPED_TRACE(e.path().string());
        EXPECT_NO_THROW(AnimatorController::LoadFromFile(e.path().string()));
        ++n;
    }
    EXPECT_GT(n, 0);
}

// A malformed controller and the place its error must name. The place is empty when the text
// cannot be parsed or its root is not an object, as there is no field to point to.
struct BadAsset {
    const char* name;
    const char* json;
    const char* place;  // expected ContentError::place()
};
void PrintTo(const BadAsset& c, std::ostream* os) {
    *os << c.name;
}

// Uses no engine fixture, since parsing a controller from text does not need one.
class BadAssetTest : public ::testing::TestWithParam<BadAsset> {};

TEST_P(BadAssetTest, IsRejectedNamingTheFileAndThePlace) {
    try {
        Parse(GetParam().json);
        // FAIL records the failure and returns, so the checks below run for a ContentError alone.
        // An exception of another type passes the handler and fails the test as well.
        FAIL() << "accepted";
    } catch (const ContentError& e) {
        EXPECT_EQ(e.file(), "test.animator.json");
        EXPECT_EQ(e.place(), GetParam().place) << e.what();
    }
}

// A valid state list without the braces of its layer, so a case can put other layer fields before
// or after it. Adjacent string literals are joined, which is why it can stand between raw strings.
#define STATES R"("states": [{"name": "A", "length": 1}, {"name": "B"}])"
// Each text has one fault, so the expected place is unambiguous. TransitionToNowhere, for
// instance, sets hasExitTime so that it is not also a transition that can never happen. A bad
// value is reported at its own field, such as events[0].time for 2 in a state of length 1, while
// an absent function or a repeated parameter is reported at the enclosing element.
INSTANTIATE_TEST_SUITE_P(
    Malformed, BadAssetTest,
    ::testing::Values(
        BadAsset{"NotJson", "{", ""}, BadAsset{"NotAnObject", "[]", ""},
        BadAsset{"NumberTooLargeForADouble",
                 R"({"layers": [{"states": [{"name": "A", "length": 1e999}]}]})", ""},
        BadAsset{"NoLayers", R"({"parameters": []})", "layers"},
        BadAsset{"LayerWithoutStates", R"({"layers": [{"states": []}]})", "layers[0].states"},
        BadAsset{"UnknownParameterType",
                 R"({"parameters": [{"name": "X", "type": "Text"}], "layers": [{)" STATES "}]}",
                 "parameters[0].type"},
        BadAsset{"RepeatedParameter",
                 R"({"parameters": [{"name": "X", "type": "Bool"}, {"name": "X", "type": "Int"}],
                     "layers": [{)" STATES "}]}",
                 "parameters[1]"},
        BadAsset{"NegativeLength", R"({"layers": [{"states": [{"name": "A", "length": -1}]}]})",
                 "layers[0].states[0].length"},
        BadAsset{"LengthNotANumber",
                 R"({"layers": [{"states": [{"name": "A", "length": "long"}]}]})",
                 "layers[0].states[0].length"},
        BadAsset{"EventBeyondTheEnd",
                 R"({"layers": [{"states": [{"name": "A", "length": 1,
                     "events": [{"time": 2, "function": "F"}]}]}]})",
                 "layers[0].states[0].events[0].time"},
        BadAsset{"EventWithoutFunction",
                 R"({"layers": [{"states": [{"name": "A", "events": [{"time": 0}]}]}]})",
                 "layers[0].states[0].events[0]"},
        BadAsset{"UnknownDefaultState", R"({"layers": [{"defaultState": "Z", )" STATES "}]}",
                 "layers[0].defaultState"},
        BadAsset{"TransitionToNowhere",
                 R"({"layers": [{)" STATES R"(, "transitions": [{"from": "A", "to": "Z",
                     "hasExitTime": true}]}]})",
                 "layers[0].transitions[0].to"},
        BadAsset{"ConditionOnUnknownParameter",
                 R"({"layers": [{)" STATES R"(, "transitions": [{"from": "A", "to": "B",
                     "conditions": [{"parameter": "Q", "mode": "If"}]}]}]})",
                 "layers[0].transitions[0].conditions[0].parameter"},
        BadAsset{"ModeThatDoesNotFitTheType",
                 R"({"parameters": [{"name": "X", "type": "Float"}], "layers": [{)" STATES
                 R"(, "transitions": [{"from": "A", "to": "B",
                     "conditions": [{"parameter": "X", "mode": "If"}]}]}]})",
                 "layers[0].transitions[0].conditions[0].mode"},
        BadAsset{"TransitionThatCanNeverHappen",
                 R"({"layers": [{)" STATES R"(, "transitions": [{"from": "A", "to": "B"}]}]})",
                 "layers[0].transitions[0]"}),
    [](const auto& info) { return std::string(info.param.name); });
#undef STATES

TEST(AnimatorControllerTest, AMissingFileIsAContentErrorNamingIt) {
    try {
        // Reads from disk, unlike the cases above, and the error must give back the path exactly
        // as it was passed.
        AnimatorController::LoadFromFile("/nonexistent/X.animator.json");
        FAIL();
    } catch (const ContentError& e) {
        EXPECT_EQ(e.file(), "/nonexistent/X.animator.json");
    }
}

}  // namespace
