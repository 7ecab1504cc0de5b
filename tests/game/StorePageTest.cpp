#include <gtest/gtest.h>

#include "StoreFixture.h"
#include "engine/core/Time.h"
#include "engine/io/Settings.h"
#include "store/SkirtColorStoreElement.h"
#include "support/EventWatcher.h"

namespace {
using Engine::Settings;

class StorePageTest : public BillowTest::StoreFixture {};

TEST_F(StorePageTest, SeventeenSkinsMakeThreeSubPagesOfEightEightAndOne) {
    Build(Skirts(17), 0);
    Fill();
    ASSERT_EQ(page->TotalPages(), 3);
    Engine::Transform* row = page->allPageLayoutGroup->transform();
    std::vector<int> sizes;
    for (int i = 0; i < row->childCount(); ++i) sizes.push_back(row->GetChild(i)->childCount());
    EXPECT_EQ(sizes, (std::vector<int>{8, 8, 1}));
    page->ClearPage();
    EXPECT_EQ(page->TotalPages(), 0) << "cleared sub-pages no longer count in the same frame";
    page->InitializePage(skins->GetAllSkirtColorSkinsSortedUnlockedFirst(Rarity::Cool));
    EXPECT_EQ(page->TotalPages(), 3);
}

TEST_F(StorePageTest, HopDelaysGrowToTheTenthHop) {
    const float expected[] = {0.1f, 0.125f, 0.15f, 0.325f, 0.35f, 0.35f, 0.35f};
    const int hops[] = {0, 1, 2, 9, 10, 11, 14};
    for (size_t i = 0; i < std::size(hops); ++i)
        EXPECT_FLOAT_EQ(Game::StorePage::HopDelay(hops[i]), expected[i]) << hops[i];
}

// Two or more covered tiles: fifteen hops (3.875 s) and 0.8 s before it lands; the coins are
// taken when it lands, together with the unlock, not at the press.
TEST_F(StorePageTest, RandomUnlockHopsThenPaysAndUnlocksTogether) {
    Build(Skirts(4), 2250);
    Fill();
    BillowTest::EventWatcher status(page->OnUnlockAnimationStatusChanged);
    BillowTest::EventWatcher unlocked(Game::SelectableStoreElement::OnSkinUnlocked);
    // The price and the skin are stored together: when the balance changes (the store has
    // committed it), the skin is already owned in the store, so a kill then loses nothing.
    int ownedWhenPaid = -1;
    auto paid = currency->CoinChanged.Add([&](int) {
        ownedWhenPaid = 0;
        for (auto& s : skins->allSkirtColorSkins)
            ownedWhenPaid += Settings::GetInt(s->OwnedKey()) == 1;
    });
    ASSERT_TRUE(page->TryUnlockRandom());
    EXPECT_FALSE(page->TryUnlockRandom()) << "one at a time";
    const double start = Engine::Time::time();
    int highlighted = 0;
    while (page->IsUnlockingRandom() && Engine::Time::time() - start < 10) {
        RunFrames(1);
        for (size_t i = 0; i < 4; ++i)
            highlighted += Tile(i)->CurrentButtonStatus() == Status::Highlight;
        if (page->IsUnlockingRandom()) {
            EXPECT_EQ(currency->Coins(), 2250) << "nothing paid yet";
        }
    }
    // Each of the sixteen waits ends on the first frame after its time.
    const double took = Engine::Time::time() - start;
    EXPECT_GE(took, 3.875 + 0.8 - 1e-4);
    EXPECT_LE(took, 3.875 + 0.8 + 16.0 / 60);
    EXPECT_GT(highlighted, 0);
    EXPECT_EQ(currency->Coins(), 0) << "exactly the price leaves nothing";
    EXPECT_EQ(Settings::GetInt("Coins"), 0);
    ASSERT_EQ(unlocked.Count(), 1u);
    int owned = 0;
    for (auto& s : skins->allSkirtColorSkins) owned += s->IsItemUnlocked();
    EXPECT_EQ(owned, 2);
    EXPECT_EQ(ownedWhenPaid, 1) << "the bought skin (the first is free, not stored)";
    EXPECT_EQ(status.Count(), 2u) << "true when it starts, false when it lands";
    EXPECT_EQ(skins->GetCurrentSkirtColor()->IsItemUnlocked(), true) << "the new skin is worn";
    EXPECT_NE(skins->GetCurrentSkirtColor()->tag, "S0");
}

TEST_F(StorePageTest, OneCoveredTileIsChosenAtOnceAndGlidesToItsSubPage) {
    // Nine skins, eight owned: the covered one is alone on sub-page 1.
    auto skirts = Skirts(9);
    for (int i = 1; i < 8; ++i) skirts[size_t(i)]->defaultPurchaseType = Game::PurchaseType::None;
    Build(skirts, 3000);
    Fill();
    ASSERT_EQ(page->TotalPages(), 2);
    const double start = Engine::Time::time();
    ASSERT_TRUE(page->TryUnlockRandom());
    EXPECT_EQ(page->PageOn(), 1) << "off to the covered tile's sub-page";
    while (page->IsUnlockingRandom() && Engine::Time::time() - start < 5) RunFrames(1);
    EXPECT_NEAR(Engine::Time::time() - start, 0.4, 2.0 / 60) << "no hops, the glide's wait only";
    EXPECT_TRUE(skirts[8]->IsItemUnlocked());
    EXPECT_EQ(currency->Coins(), 750);
}

TEST_F(StorePageTest, UnlockIsRefusedWhenShortOrNothingIsCovered) {
    Build(Skirts(3), 2249);
    Fill();
    BillowTest::EventWatcher status(page->OnUnlockAnimationStatusChanged);
    EXPECT_FALSE(page->TryUnlockRandom());
    EXPECT_EQ(status.Count(), 0u);
    EXPECT_EQ(currency->Coins(), 2249);
    page->ClearPage();
    currency->IncrementCoin(10000);
    page->InitializePage(std::vector<std::shared_ptr<Game::Skin>>{skins->allSkirtColorSkins[0]});
    EXPECT_FALSE(page->TryUnlockRandom()) << "no covered tile on the page";
}

TEST_F(StorePageTest, EmptyTabHasNothingToSnapTo) {
    Build(Skirts(2), 0);
    page->InitializePage(std::vector<std::shared_ptr<Game::Skin>>{});
    RunFrames(3);  // the layout and the width update place the row once
    const float x = page->allPageLayoutGroup->transform()->position().x;
    RunFrames(10);
    EXPECT_EQ(page->TotalPages(), 0);
    EXPECT_FLOAT_EQ(page->allPageLayoutGroup->transform()->position().x, x);
}

// A tile in each state it can show, and what a tap on it does.
TEST_F(StorePageTest, TilesShowTheirStateAndOnlyAnOwnedTileIsWornByATap) {
    auto skirts = Skirts(4, "Tile");
    skirts[1]->defaultPurchaseType = Game::PurchaseType::None;
    Build(skirts, 0);
    skirts[2]->UnlockThisItem();  // unlocked in this run and not seen yet: new
    Fill();
    auto at = [&](const char* tag) -> Game::SelectableStoreElement* {
        for (auto& e : page->AllStoreElements())
            if (e->ThisSkin()->tag == tag) return e.Get();
        return nullptr;
    };
    struct Shown {
        const char* tag;
        Status status;
        bool picture, cover, worn, isNew;
    };
    const Shown expected[] = {
        {"Tile0", Status::Selected, true, false, true, false},
        {"Tile1", Status::UnSelected, true, false, false, false},
        {"Tile2", Status::UnSelected, true, false, false, true},
        {"Tile3", Status::LockedHidden, false, true, false, false},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.tag);
        Game::SelectableStoreElement* t = at(e.tag);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->CurrentButtonStatus(), e.status);
        EXPECT_EQ(t->storeItemImage->enabled(), e.picture);
        EXPECT_EQ(t->hiddenObject->activeSelf(), e.cover);
        EXPECT_EQ(t->selectedMarkObject->activeSelf(), e.worn);
        EXPECT_EQ(t->newMarkObject->activeSelf(), e.isNew);
    }
    // A covered tile refuses (it shakes) and nothing is worn or stored.
    at("Tile3")->OnSelected();
    EXPECT_EQ(skins->GetCurrentSkirtColor()->tag, "Tile0");
    EXPECT_GT(at("Tile3")->RefusalShake(), 0.0f);
    at("Tile3")->SetButtonStatus(Status::Highlight);
    at("Tile3")->OnSelected();
    EXPECT_EQ(skins->GetCurrentSkirtColor()->tag, "Tile0") << "nor under the unlock's highlight";
    EXPECT_FALSE(Settings::HasKey("SelectedSkirtColor"));
    // The worn tile ignores a tap; an owned one is worn and the other turns back.
    at("Tile0")->OnSelected();
    EXPECT_FALSE(Settings::HasKey("SelectedSkirtColor"));
    at("Tile1")->OnSelected();
    EXPECT_EQ(Settings::GetString("SelectedSkirtColor"), "Tile1");
    EXPECT_EQ(at("Tile1")->CurrentButtonStatus(), Status::Selected);
    EXPECT_EQ(at("Tile0")->CurrentButtonStatus(), Status::UnSelected);
}

}  // namespace
