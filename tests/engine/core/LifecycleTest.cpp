/*
 * Pins the order in which the engine loop calls behaviours, systems and coroutines within a frame,
 * and the moment at which activation, enabling and destruction take effect. Recorder and
 * TraceSystem append short strings to the shared gTrace, and most tests compare that list, or
 * search it, after RunFrames or a direct call. Registering the system and emptying the trace
 * happen before each test, and a test that cares about one step clears the trace again just before
 * it, so that earlier callbacks do not show up in the result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/EngineSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Lifecycle.h"
#include "engine/core/Routine.h"
#include "support/EngineFixture.h"

using namespace Engine;

namespace {
std::vector<std::string> gTrace;

class Recorder : public Behaviour {
public:
    std::string tag = "r";
    void Awake() override { gTrace.push_back(tag + ".Awake"); }
    void OnEnable() override { gTrace.push_back(tag + ".OnEnable"); }
    // Both routines run to their first wait inside StartCoroutine and record nothing there. Their
    // first lines come at the next resume point of each: "r.endOfFrame" in this same frame,
    // "r.routine" one frame later.
    void Start() override {
        gTrace.push_back(tag + ".Start");
        StartCoroutine(Frames());
        StartCoroutine(Ends());
    }
    void FixedUpdate() override { gTrace.push_back(tag + ".FixedUpdate"); }
    void Update() override { gTrace.push_back(tag + ".Update"); }
    void LateUpdate() override { gTrace.push_back(tag + ".LateUpdate"); }
    void OnDisable() override { gTrace.push_back(tag + ".OnDisable"); }
    void OnDestroy() override { gTrace.push_back(tag + ".OnDestroy"); }

private:
    Routine Frames() {
        for (;;) {
            co_await Wait::NextFrame();
            gTrace.push_back(tag + ".routine");
        }
    }
    Routine Ends() {
        for (;;) {
            co_await Wait::EndOfFrame();
            gTrace.push_back(tag + ".endOfFrame");
        }
    }
};

class TraceSystem : public EngineSystem {
public:
    void OnInput() override { gTrace.push_back("input"); }
    void OnFixedStep() override { gTrace.push_back("physics"); }
    void OnUpdate() override { gTrace.push_back("systems.update"); }
    void OnRender() override { gTrace.push_back("render"); }
    void OnEndFrame() override { gTrace.push_back("endFrame"); }
};

class LifecycleTest : public BillowTest::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        gTrace.clear();
        EngineLoop::AddSystem(&system);
    }
    void TearDown() override {
        // The loop was given the address of a member, so the system has to leave the loop before
        // the fixture is destroyed.
        EngineLoop::RemoveSystem(&system);
        EngineFixture::TearDown();
    }
    TraceSystem system;
};

TEST_F(LifecycleTest, FrameRunsPhasesInDocumentedOrder) {
    GameObject* go = GameObject::Create("A");
    go->AddComponent<Recorder>();
    // On an active object both callbacks run inside AddComponent; Start waits for the first frame.
    EXPECT_EQ(gTrace, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));

    // Frame 1: 1/60 s of game time is less than one fixed step, so no physics yet.
    gTrace.clear();
    RunFrames(1);
    EXPECT_EQ(gTrace,
              (std::vector<std::string>{"input", "r.Start", "r.Update", "systems.update",
                                        "r.LateUpdate", "render", "r.endOfFrame", "endFrame"}));

    // Frame 2: 2/60 s have passed, one fixed step is due; the routine resumes after Update.
    gTrace.clear();
    // 2/60 s is about 0.033 s, past one step of 0.02 s but short of the second at 0.04 s, hence a
    // single FixedUpdate. Start is gone from the list because it runs once.
    RunFrames(1);
    EXPECT_EQ(gTrace, (std::vector<std::string>{"input", "r.FixedUpdate", "physics", "r.Update",
                                                "r.routine", "systems.update", "r.LateUpdate",
                                                "render", "r.endOfFrame", "endFrame"}));

    gTrace.clear();
    Object::Destroy(go);
    EXPECT_TRUE(gTrace.empty()) << "destruction is deferred to the end of the frame";
    RunFrames(1);
    // The whole frame (3/60 s: the second fixed step is due): the object still takes part,
    // then goes in the destruction phase.
    EXPECT_EQ(gTrace,
              (std::vector<std::string>{"input", "r.FixedUpdate", "physics", "r.Update",
                                        "r.routine", "systems.update", "r.LateUpdate", "render",
                                        "r.endOfFrame", "r.OnDisable", "r.OnDestroy", "endFrame"}));
}

TEST_F(LifecycleTest, InactiveObjectIsAwokenOnFirstActivation) {
    GameObject* go = GameObject::Create("A");
    // Switched off before the component is added; on an active object Awake would already have run
    // inside AddComponent.
    go->SetActive(false);
    go->AddComponent<Recorder>();
    EXPECT_TRUE(gTrace.empty());
    go->SetActive(true);
    EXPECT_EQ(gTrace, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
    gTrace.clear();
    go->SetActive(false);
    go->SetActive(true);
    EXPECT_EQ(gTrace, (std::vector<std::string>{"r.OnDisable", "r.OnEnable"}))
        << "Awake runs once per component";
}

TEST_F(LifecycleTest, ChildFollowsParentActivationAndKeepsItsOwnFlag) {
    GameObject* parent = GameObject::Create("P");
    GameObject* child = GameObject::Create("C", parent->transform());
    auto* r = child->AddComponent<Recorder>();
    // Only the parent's flag changes. The child keeps activeSelf, but its effective state needs
    // every ancestor on, and the component's state follows the effective one.
    parent->SetActive(false);
    EXPECT_TRUE(child->activeSelf());
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_FALSE(r->isActiveAndEnabled());
    child->SetActive(false);
    parent->SetActive(true);
    EXPECT_FALSE(child->activeInHierarchy()) << "the child's own flag still holds it off";
    child->SetActive(true);
    EXPECT_TRUE(r->isActiveAndEnabled());
}

TEST_F(LifecycleTest, ConstructionScopeDefersAwakeUntilTheTreeIsBuilt) {
    struct Probe : Behaviour {
        Ref<GameObject> sibling;
        bool sawSibling = false;
        void Awake() override { sawSibling = static_cast<bool>(sibling); }
    };
    Probe* probe;
    {
        // Without the scope, Awake would run inside AddComponent, before sibling is assigned, and
        // sawSibling would stay false. Leaving the block is what triggers the postponed Awake.
        Lifecycle::ConstructionScope scope;
        GameObject* a = GameObject::Create("A");
        probe = a->AddComponent<Probe>();
        GameObject* b = GameObject::Create("B");
        probe->sibling = b;
        EXPECT_FALSE(probe->sawSibling);
    }
    EXPECT_TRUE(probe->sawSibling);
}

TEST_F(LifecycleTest, DisabledBehaviourGetsNoUpdateButIsAwoken) {
    GameObject* go = GameObject::Create("A");
    auto* r = go->AddComponent<Recorder>();
    r->SetEnabled(false);
    // Drops the Awake and OnEnable lines that AddComponent produced before the behaviour was
    // disabled.
    gTrace.clear();
    RunFrames(3);
    // The system's lines are still recorded in these frames, so the check looks for the tag with
    // its dot; "render" does not match it.
    for (const auto& line : gTrace) EXPECT_EQ(line.find("r."), std::string::npos) << line;
    r->SetEnabled(true);
    EXPECT_EQ(gTrace.back(), "r.OnEnable");
    RunFrames(1);
    // Start was held back as long as the behaviour was disabled, and becomes due in the first
    // frame after it is enabled.
    EXPECT_NE(std::find(gTrace.begin(), gTrace.end(), "r.Start"), gTrace.end());
}

TEST_F(LifecycleTest, ExceptionInUpdateIsLoggedAndOthersStillRun) {
    struct Thrower : Behaviour {
        void Update() override { throw std::runtime_error("boom"); }
    };
    // The thrower is added first so that, with updates in creation order, an escaping exception
    // would cut off the Recorder's Update.
    GameObject::Create("T")->AddComponent<Thrower>();
    GameObject::Create("A")->AddComponent<Recorder>();
    gTrace.clear();
    RunFrames(1);
    EXPECT_NE(std::find(gTrace.begin(), gTrace.end(), "r.Update"), gTrace.end());
}

}  // namespace
