/*
 * Exercises the game's screens as bare components made in code: a test calls the handlers that
 * buttons and finished videos would call, then reads the outcome from the coin balance, the
 * settings, the skins or the active flags of the objects. Tests that use the fixture call Build
 * first, so a skin manager and a currency exist before a screen is created. Several handlers are
 * called twice, or late, on purpose, because a payout, unlock or level step must happen once
 * however often it is triggered.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "StoreFixture.h"
#include "engine/core/Application.h"
#include "engine/ui/Text.h"
#include "game/GameManager.h"
#include "store/PresentCanvas.h"
#include "store/StoreCanvasControl.h"
#include "ui/ConstantCanvas.h"
#include "ui/EndGameCanvas.h"
#include "ui/FailGameCanvas.h"
#include "ui/InGameCanvas.h"
#include "ui/PreGameCanvas.h"
#include "ui/RateMeCanvasControl.h"
#include "ui/SpecialUnlockCanvas.h"
#include "ui/UICanvasManager.h"

namespace {
using Engine::GameObject;
using Engine::Settings;
using Game::GameState;
using Game::UICanvasManager;

class ScreensTest : public BillowTest::StoreFixture {
protected:
    template <class T>
    T* Screen() {
        // The type's name is just a label here. The object is active from the start, so any
        // reference a screen needs has to be set by the test before it calls the handler that uses
        // it.
        return GameObject::Create(typeid(T).name())->AddComponent<T>();
    }
    // A manager over one screen of every kind (made in code, without their content).
    UICanvasManager* Manager() {
        GameObject* go = GameObject::Create("Canvas Manager");
        // Held inactive so that allCanvases is complete before the manager wakes. Waking alone is
        // then enough to show the PreGame screens, as the first check in the state test expects
        // without any GameStateChanged call.
        go->SetActive(false);
        auto* m = go->AddComponent<UICanvasManager>();
        m->allCanvases = {Screen<Game::PreGameCanvas>(),       Screen<Game::InGameCanvas>(),
                          Screen<Game::ConstantCanvas>(),      Screen<Game::EndGameCanvas>(),
                          Screen<Game::FailGameCanvas>(),      Screen<Game::SpecialUnlockCanvas>(),
                          Screen<Game::RateMeCanvasControl>(), Screen<Game::PresentCanvas>(),
                          Screen<Game::StoreCanvasControl>()};
        go->SetActive(true);
        return m;
    }
    static std::set<std::string> Active(const UICanvasManager& m) {
        std::set<std::string> out;
        // typeid on the dereferenced pointer gives the screen's own class and not the base class,
        // and that is the key IsCanvasActive expects. Collecting into a set keeps the order of
        // allCanvases out of the comparison.
        for (auto& c : m.AllCanvases())
            if (m.IsCanvasActive(typeid(*c.Get())))
                out.insert(UICanvasManager::ScreenName(*c.Get()));
        return out;
    }
};

TEST_F(ScreensTest, EachGameStateShowsItsScreens) {
    Build(Skirts(2), 0);
    UICanvasManager* m = Manager();
    EXPECT_EQ(Active(*m), (std::set<std::string>{"PreGameCanvas", "InGameCanvas"}))
        << "at creation";
    const struct {
        GameState state;
        std::set<std::string> shown;
    } cases[] = {
        {GameState::InGame, {"InGameCanvas"}},
        {GameState::EndGame, {"EndGameCanvas"}},
        {GameState::FailGame, {"FailGameCanvas"}},
        {GameState::Store, {"StoreCanvasControl"}},
        {GameState::PreGame, {"PreGameCanvas", "InGameCanvas"}},
    };
    // One manager goes through the cases in turn, so each case also proves that the previous
    // state's screens were taken down. The last returns from Store to PreGame, which must bring
    // back two screens at once.
    for (const auto& c : cases) {
        SCOPED_TRACE(Game::GameStateName(c.state));
        m->GameStateChanged(c.state);
        EXPECT_EQ(Active(*m), c.shown);
        for (auto& s : m->AllCanvases()) {
            // ConstantCanvas is in none of the expected sets, so the manager must not report it as
            // active even though its object is left out of the check below.
            const bool listed = c.shown.count(UICanvasManager::ScreenName(*s.Get())) > 0;
            // The coin counter is always on view; hidden screens lose their object.
            if (UICanvasManager::ScreenName(*s.Get()) != "ConstantCanvas") {
                EXPECT_EQ(s->gameObject()->activeSelf(), listed)
                    << UICanvasManager::ScreenName(*s.Get());
            }
        }
    }
    // The PreGame screens are still up from the last case, so an empty result shows that an
    // unknown type hides them and does not leave the old screens in place.
    m->SetActiveCanvas(std::type_index(typeid(int)));
    EXPECT_TRUE(Active(*m).empty()) << "a type that is not a screen shows nothing";
}

TEST(WinScreenAmounts, TheTotalShownIsWhatThePlayerGets) {
    using A = Game::EndGameCanvas::Amounts;
    // The collected count already includes the hoop's multiplier. With 20 collected at x2 and a
    // tripled video, the base is 20 / 2 = 10, the total is 20 * 3 = 60, and the last number is the
    // difference, 50. Without a hoop the multiplier is 1 and the base equals what was collected.
    const struct {
        const char* name;
        int collected, multiplier;
        bool hoop, tripled;
        A expected;
    } cases[] = {
        {"no hoop", 10, 1, false, false, {10, 10, 0}},
        {"hoop x5 (locked at 50)", 50, 5, true, false, {10, 50, 40}},
        {"no hoop, x3 video", 10, 1, false, true, {10, 30, 20}},
        {"hoop x2 and x3 video", 20, 2, true, true, {10, 60, 50}},
        {"nothing collected", 0, 3, true, true, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Game::EndGameCanvas::AmountsFor(c.collected, c.multiplier, c.hoop, c.tripled),
                  c.expected);
    }
}

TEST_F(ScreensTest, WinPayoutRunsOnceWhateverIsPressed) {
    Build(Skirts(2), 100);
    // The balance of 100 is not raised by these 10 in the expected result: the video adds 2 * 10
    // and gives 120. A second payout would show as 140, and a payout from the Next button would
    // also move the figure.
    currency->SetCoinsCollectedThisLevel(10);
    auto* win = Screen<Game::EndGameCanvas>();
    win->Activate();
    win->OnCollectx3Completed();
    win->OnCollectx3Completed();
    win->OnNextButtonPressed();
    win->OnNextButtonPressed();
    EXPECT_EQ(currency->Coins(), 120) << "the x3 video pays the level's coins twice more, once";
    EXPECT_TRUE(win->PayoutRunning());
}

TEST_F(ScreensTest, NewItemHintNeedsTheUnlockPriceAndALockedSpicySkin) {
    auto skirts = Skirts(3);
    skirts[2]->rarity = Rarity::Spicy;
    Build(skirts, 0);
    auto* start = Screen<Game::PreGameCanvas>();
    start->newItemStoreObject = GameObject::Create("Hint");
    // The order matters, because the last case unlocks the Spicy skirt and that cannot be undone
    // within the test. The first two cases sit on either side of the price, 2249 and 2250. In the
    // last, S1 is still locked, so a locked skin that is not Spicy must not bring up the hint.
    const struct {
        int coins;
        bool spicyLocked, shown;
    } cases[] = {{2249, true, false}, {2250, true, true}, {99999, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.coins);
        if (!c.spicyLocked) skirts[2]->UnlockThisItem();
        start->RefreshNewItemHint(c.coins);
        EXPECT_EQ(start->newItemStoreObject->activeSelf(), c.shown);
    }
}

TEST_F(ScreensTest, FreePresentOpensOnceAndRecordsTheLevel) {
    Build(Skirts(3), 0);
    Game::GameManager::SetLevel(4);
    auto* present = Screen<Game::PresentCanvas>();
    present->Initialize(true, skins->allSkirtColorSkins[2]);
    present->Activate();
    // The first press settles the present. The second press and the late video completion must
    // leave the same state behind.
    present->OnFreeOpenPressed();
    present->OnFreeOpenPressed();
    present->OnRewardedVideoCompleted();
    // The default of -1 tells a key that was never written from a recorded level.
    EXPECT_EQ(Settings::GetInt("LastPresentLevel", -1), 4);
    EXPECT_TRUE(skins->allSkirtColorSkins[2]->IsItemUnlocked());
    EXPECT_EQ(skins->GetCurrentSkirtColor(), skins->allSkirtColorSkins[2]) << "worn at once";
    EXPECT_EQ(Settings::GetString("SelectedSkirtColor"), "S2");
}

TEST_F(ScreensTest, DeclinedPresentStaysLockedAndLeavesTheLevelUnrecorded) {
    Build(Skirts(3), 0);
    // An earlier level is stored beforehand so that a decline that overwrote or erased it would be
    // noticed.
    Settings::SetInt("LastPresentLevel", 2);
    auto* present = Screen<Game::PresentCanvas>();
    present->Initialize(false, skins->allSkirtColorSkins[1]);
    present->Activate();
    present->OnNoThanksPressed();
    // Arrives after the refusal, when the present is already settled, so it must neither unlock
    // the skirt nor record a level.
    present->OnRewardedVideoCompleted();
    EXPECT_FALSE(skins->allSkirtColorSkins[1]->IsItemUnlocked()) << "a late video pays nothing";
    EXPECT_EQ(Settings::GetInt("LastPresentLevel", -1), 2);
}

TEST_F(ScreensTest, SkippingAFailedLevelAdvancesOnceAndDropsTheSpecialLevel) {
    Build(Skirts(2), 0);
    Game::GameManager::SetLevel(7);
    // Any loaded prefab will do, since the test needs a non-null value to see it cleared. The
    // field is static, so it does not go away with the screen.
    Game::GameManager::specialLevelObject =
        Engine::AssetDatabase::Load<Engine::Prefab>("prefabs/ui/PageDot.prefab.json");
    auto* fail = Screen<Game::FailGameCanvas>();
    fail->OnSkipADCompleted();
    // A second completion that was acted on would bring the level to 9.
    fail->OnSkipADCompleted();
    EXPECT_EQ(Game::GameManager::Level(), 8);
    EXPECT_EQ(Game::GameManager::specialLevelObject, nullptr);
}

TEST_F(ScreensTest, RateMeAsksOnceAtItsLevelsAndOpensTheStoreListing) {
    Build(Skirts(2), 0);
    auto* rate = Screen<Game::RateMeCanvasControl>();
    rate->askAtLevels = {3};
    EXPECT_FALSE(rate->TakeAsk(2));
    // TakeAsk uses up the ask as it answers, which is why the same call with the same level then
    // returns false.
    EXPECT_TRUE(rate->TakeAsk(3));
    EXPECT_FALSE(rate->TakeAsk(3)) << "once per run";
    std::vector<std::string> opened;
    // The handler is shared by the whole application and this one refers to a local vector, so the
    // previous handler has to be put back before the test ends. The fatal ASSERT comes after that
    // point, so its early return cannot skip the restore.
    auto previous = Engine::Application::SetURLHandler([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    rate->storeAddress = "https://store.example/app?id={id}";
    rate->OnYesPressed();
    rate->OnYesPressed();
    Engine::Application::SetURLHandler(previous);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "https://store.example/app?id=" + Engine::Application::identifier());
    EXPECT_EQ(Settings::GetInt("DidRate"), 1);
}

}  // namespace
