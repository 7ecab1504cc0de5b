// The rewarded button: readiness shown, one video per press, at most one reward per video,
// only for the button that asked.

#include "AdsFixture.h"
#include "ads/RewardedADButton.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Application.h"
#include "engine/ui/PersistentCall.h"

using Game::ADManager;
using Game::RewardedADButton;
using Game::RewardedADButtonStatus;

namespace {

std::shared_ptr<Engine::AnimatorController> ButtonController() {
    auto c = std::make_shared<Engine::AnimatorController>();
    for (const char* p : {"Active", "NoThanks", "Ready", "Pressed"})
        c->parameters.push_back({p, Engine::AnimatorParameterType::Bool, 0.0f});
    Engine::AnimatorLayer layer;
    layer.name = "Base";
    layer.states.push_back({"Idle", 0.0f});
    c->layers.push_back(layer);
    return c;
}

// The screen's side: what its reward handler was told, in order.
class ScreenRecorder final : public Engine::Behaviour {
public:
    std::vector<std::string>* calls = nullptr;
    void Awake() override {
        RegisterMessage("Pay", [this](const std::string& arg) {
            if (calls) calls->push_back("OnADViewCompleted:" + arg);
        });
    }
};

class RewardedADButtonTest : public AdsTest::AdsFixture {
protected:
    RewardedADButton* MakeButton(const std::string& location, bool singleUse = false) {
        auto* go = Engine::GameObject::Create("RV " + location);
        auto* anim = go->AddComponent<Engine::Animator>();
        anim->SetController(ButtonController());
        auto* b = go->AddComponent<RewardedADButton>();
        b->ADLocation = location;
        b->singleUse = singleUse;
        auto* screen = Engine::GameObject::Create("Screen " + location);
        screen->AddComponent<ScreenRecorder>()->calls = &calls;
        Engine::PersistentCall call;
        call.target = screen;
        call.method = "Pay";
        call.argument = location;
        b->OnADViewCompleted.push_back(call);
        connections.emplace_back(b->RewardedADCompleted.Add(
            [this, location] { calls.push_back("RewardedADCompleted:" + location); }));
        RunFrames(1);
        b->SetButtonActiveStatus(true);
        return b;
    }
    // A press and the 0.2 s it shows before the video starts.
    void Press(RewardedADButton* b) {
        b->OnButtonClicked();
        RunFrames(static_cast<int>(RewardedADButton::kPressSeconds * 60) + 2);
    }
    int Paid(const std::string& location) const {
        return static_cast<int>(
            std::count(calls.begin(), calls.end(), "RewardedADCompleted:" + location));
    }

    std::vector<std::string> calls;
    std::vector<Engine::ScopedConnection> connections;
};

TEST_F(RewardedADButtonTest, APaidVideoTellsTheScreenThenTheListenersAndSendsTheEvent) {
    MakeManager();
    auto* b = MakeButton("WinBonus");
    EXPECT_EQ(b->buttonStatus(), RewardedADButtonStatus::Rewarded);
    EXPECT_TRUE(b->anim->GetBool("Ready"));
    EXPECT_TRUE(b->anim->GetBool("Active"));
    Press(b);
    EXPECT_EQ(facade.rewardedShows, 1);
    EXPECT_EQ(facade.placements, std::vector<std::string>{"WinBonus"});
    EXPECT_FALSE(b->anim->GetBool("Pressed"));
    facade.EndVideo(facade.success);
    RunFrames(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"OnADViewCompleted:WinBonus",
                                               "RewardedADCompleted:WinBonus"}));
    int completedEvents = 0;
    for (const auto& e : LogRecords("analytics_sdk_event"))
        if (e.value("action", "") == "RewardReceived" && e.value("placement", "") == "WinBonus")
            ++completedEvents;
    EXPECT_EQ(completedEvents, 1);
}

// A video closed early, then a second press whose video completes: one reward, not two; and a
// button whose video was closed early is not paid for another button's video.
TEST_F(RewardedADButtonTest, OnePressAtMostOneReward) {
    MakeManager();
    auto* skip = MakeButton("FailSkip");
    auto* store = MakeButton("StoreCoins");
    Press(skip);
    facade.EndVideo(facade.cancel);
    RunFrames(61);  // the video's end reports no video; the next report brings one
    EXPECT_EQ(skip->waitingForVideo(), 0) << "an early close ends the wait";
    Press(skip);
    facade.EndVideo(facade.success);
    RunFrames(61);  // the video's end reports no video; the next report brings one
    EXPECT_EQ(Paid("FailSkip"), 1);
    Press(skip);
    facade.EndVideo(facade.cancel);
    RunFrames(61);  // the video's end reports no video; the next report brings one
    Press(store);
    facade.EndVideo(facade.success);
    RunFrames(61);  // the video's end reports no video; the next report brings one
    EXPECT_EQ(Paid("FailSkip"), 1);
    EXPECT_EQ(Paid("StoreCoins"), 1);
    EXPECT_EQ(facade.rewardedShows, 4);
}

TEST_F(RewardedADButtonTest, PressesThatStartNothing) {
    MakeManager();
    auto* b = MakeButton("Present");
    // Two presses within the press time start one video; a press while it plays is ignored.
    b->OnButtonClicked();
    RunFrames(3);
    b->OnButtonClicked();
    RunFrames(20);
    b->OnButtonClicked();
    RunFrames(20);
    EXPECT_EQ(facade.rewardedShows, 1);
    facade.EndVideo(facade.videoFail);
    RunFrames(2);
    EXPECT_EQ(Paid("Present"), 0);
    EXPECT_EQ(b->waitingForVideo(), 0) << "a failure ends the wait";

    // The video goes away during the press: nothing plays and nothing is waited for.
    b->OnButtonClicked();
    facade.rewardedReady = false;
    RunFrames(60);  // the press time, and an availability report
    EXPECT_EQ(facade.rewardedShows, 1);
    EXPECT_FALSE(b->anim->GetBool("Ready"));
    EXPECT_EQ(b->waitingForVideo(), 0);

    // Not "Ready" yet although a video has just come: the press does nothing until the next
    // availability report.
    facade.rewardedReady = true;
    b->OnButtonClicked();
    RunFrames(20);
    EXPECT_EQ(facade.rewardedShows, 1);
    RunFrames(60);
    EXPECT_TRUE(b->anim->GetBool("Ready"));
    Press(b);
    EXPECT_EQ(facade.rewardedShows, 2);

    // A screen that switched the button off: no press.
    facade.EndVideo(facade.cancel);
    RunFrames(2);
    b->SetButtonActiveStatus(false);
    b->OnButtonClicked();
    RunFrames(20);
    EXPECT_EQ(facade.rewardedShows, 2);
}

TEST_F(RewardedADButtonTest, SingleUseButtonPaysOnceThenIgnoresEveryPress) {
    MakeManager();
    auto* b = MakeButton("SpecialLevel", true);
    int noUses = 0;
    Engine::ScopedConnection c = b->RewardedButtonNoUses.Add([&] { ++noUses; });
    Press(b);
    facade.EndVideo(facade.success);
    RunFrames(2);
    EXPECT_EQ(noUses, 1);
    EXPECT_FALSE(b->canActivate);
    RunFrames(60);
    ASSERT_EQ(b->buttonStatus(), RewardedADButtonStatus::Rewarded);
    Press(b);
    EXPECT_EQ(facade.rewardedShows, 1);
    EXPECT_EQ(Paid("SpecialLevel"), 1);
}

TEST_F(RewardedADButtonTest, StatusFollowsAvailabilityAndTheNetwork) {
    facade.rewardedReady = false;
    Engine::Application::SetInternetReachabilityOverride(Engine::NetworkReachability::NotReachable);
    MakeManager();
    auto* b = MakeButton("Store");
    EXPECT_EQ(b->buttonStatus(), RewardedADButtonStatus::NoConnection);
    std::vector<RewardedADButtonStatus> seen;
    Engine::ScopedConnection c =
        b->StatusUpdated.Add([&](RewardedADButtonStatus s) { seen.push_back(s); });
    RunFrames(60);
    facade.rewardedReady = true;
    RunFrames(60);
    EXPECT_EQ(seen, (std::vector<RewardedADButtonStatus>{RewardedADButtonStatus::WaitingRewarded,
                                                         RewardedADButtonStatus::Rewarded}));
    Engine::Application::SetInternetReachabilityOverride(std::nullopt);
}

// A button made before the advert manager waits for it.
TEST_F(RewardedADButtonTest, WaitsForTheManager) {
    auto* b = MakeButton("Store");
    RunFrames(5);
    EXPECT_EQ(b->buttonStatus(), RewardedADButtonStatus::Basic);
    MakeManager();
    RunFrames(1);
    EXPECT_EQ(b->buttonStatus(), RewardedADButtonStatus::Rewarded);
}

TEST_F(RewardedADButtonTest, ReviewModeObjectFollowsTheButton) {
    MakeManager();
    ADManager::ReviewModeActive = true;
    auto* b = MakeButton("Store");
    auto* marker = Engine::GameObject::Create("Review marker");
    marker->SetActive(false);
    b->reviewModeDisplayObject = marker;
    b->SetButtonActiveStatus(false);
    EXPECT_FALSE(marker->activeSelf());
    b->SetButtonActiveStatus(true);
    EXPECT_TRUE(marker->activeSelf());
    marker->SetActive(false);
    b->gameObject()->SetActive(false);
    b->gameObject()->SetActive(true);
    EXPECT_TRUE(marker->activeSelf()) << "switched on whenever the button is enabled";
}

}  // namespace
