/*
 * Checks the skin manager's catalogue: which skins are owned, which one is worn, how the store
 * lists are ordered, and how faulty entries are reported. SetUp prepares a small catalogue that a
 * test may change, Make hands it to a manager, and the test then compares the manager's answers
 * with the same skin objects or with the keys in Settings. The chosen skins and the bought ones
 * live in Settings under separate keys, so a test seeds those keys to imitate an earlier run. Two
 * tests need no such manager: one examines the shipped prefab and one loads a broken asset from a
 * temporary folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "engine/core/GameObject.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/Instantiate.h"
#include "engine/data/Prefab.h"
#include "engine/io/Settings.h"
#include "store/SkinManager.h"
#include "support/EventWatcher.h"

namespace {
using Engine::Settings;
using Game::CharacterDesignSkin;
using Game::PurchaseType;
using Game::Skin;
using Game::SkinManager;
using Game::SkirtColorSkin;
using Rarity = Skin::Rarity;

// With the defaults the skin costs coins and has no stored key, so it counts as locked.
std::shared_ptr<SkirtColorSkin> Skirt(std::string tag, Rarity r = Rarity::Cool,
                                      PurchaseType p = PurchaseType::Coins, int order = 0) {
    auto s = std::make_shared<SkirtColorSkin>();
    s->tag = std::move(tag);
    s->rarity = r;
    s->defaultPurchaseType = p;
    s->primarySortOrder = order;
    return s;
}
std::shared_ptr<CharacterDesignSkin> Design(std::string tag, Rarity r = Rarity::Cool,
                                            PurchaseType p = PurchaseType::Coins) {
    auto d = std::make_shared<CharacterDesignSkin>();
    d->tag = std::move(tag);
    d->rarity = r;
    d->defaultPurchaseType = p;
    return d;
}

// Joins the tags in list order, such as "D B F E A", so that one string comparison covers both the
// content and the order. The auto parameter accepts lists of any skin type.
std::string Tags(const auto& list) {
    std::string out;
    for (auto& s : list) out += (out.empty() ? "" : " ") + s->tag;
    return out;
}

class SkinCatalogueTest : public BillowTest::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // Entry zero of each list has purchase type None, so it is owned without a key and can
        // serve as the fallback. Of the rest, Mint, Sky and Hat are locked Cool skins, and Gold
        // and Bride are locked Spicy ones.
        skirts = {Skirt("Pink", Rarity::Cool, PurchaseType::None), Skirt("Mint"),
                  Skirt("Gold", Rarity::Spicy, PurchaseType::Rewarded), Skirt("Sky")};
        fixed = Skirt("Bridal", Rarity::Spicy, PurchaseType::None);
        designs = {Design("Classic", Rarity::Cool, PurchaseType::None), Design("Hat"),
                   Design("Bride", Rarity::Spicy)};
        // Bridal is reached through this design alone. It is in neither list, so it never appears
        // in the counts or the random draws.
        designs[2]->overrideSkirtSkin = fixed;
    }
    // The manager as the scene makes it: its lists are set before it wakes.
    SkinManager* Make() {
        Engine::GameObject* go = Engine::GameObject::Create("Skins");
        go->SetActive(false);
        auto* m = go->AddComponent<SkinManager>();
        // The lists are copied, so a test that adds or replaces entries must do so before Make.
        // The skins themselves are shared, so later changes to a skin reach the manager.
        m->allSkirtColorSkins = skirts;
        m->allCharacterDesignSkins = designs;
        go->SetActive(true);
        return m;
    }
    std::vector<std::shared_ptr<SkirtColorSkin>> skirts;
    std::vector<std::shared_ptr<CharacterDesignSkin>> designs;
    std::shared_ptr<SkirtColorSkin> fixed;
};

TEST_F(SkinCatalogueTest, FreshInstallWearsEntryZeroAndWritesNothing) {
    SkinManager* m = Make();
    // SelectedSkirtColor reports the player's own choice, null here, while GetCurrentSkirtColor
    // falls back to entry zero. The fallback is not saved, as the missing keys below show.
    EXPECT_EQ(m->SelectedSkirtColor(), nullptr);
    EXPECT_EQ(m->GetCurrentSkirtColor(), skirts[0]);
    EXPECT_EQ(m->GetCurrentCharacterSkin(), designs[0]);
    EXPECT_FALSE(Settings::HasKey("SelectedSkirtColor"));
    EXPECT_FALSE(Settings::HasKey("SelectedCharacterDesign"));
}

TEST_F(SkinCatalogueTest, RestoreFallsBackToTheDefaultWithoutLosingOtherSkins) {
    const struct {
        const char* name;
        const char* stored;
        bool owned;
        const char* worn;
    } cases[] = {
        {"owned", "Mint", true, "Mint"},
        {"gone from the catalogue", "Removed", true, "Pink"},
        {"locked", "Gold", false, "Pink"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Settings outlive each round of the loop, so ownership from one case would otherwise leak
        // into the next.
        Settings::DeleteAll();
        Settings::SetString("SelectedSkirtColor", c.stored);
        Settings::SetInt("SkirtColor_Sky", 1);
        // "Removed" gets an ownership key as well, so its fallback can only come from the missing
        // catalogue entry. Gold gets none, so it falls back because it is locked.
        if (c.owned) Settings::SetInt(std::string("SkirtColor_") + c.stored, 1);
        SkinManager* m = Make();
        EXPECT_EQ(m->GetCurrentSkirtColor()->tag, c.worn);
        EXPECT_TRUE(skirts[3]->IsItemUnlocked()) << "other skins stay owned";
        EXPECT_EQ(Settings::GetString("SelectedSkirtColor"), c.stored)
            << "left until the next choice";
        // Removed at once so that the next round's manager does not live beside this one.
        Engine::Object::DestroyImmediate(m->gameObject());
    }
}

TEST_F(SkinCatalogueTest, OwnershipNeedsExactlyOneOrPurchaseTypeNone) {
    // The same skin object gives a different answer for each stored value, so ownership is read
    // from Settings on each call and not remembered. The loop ends on 1, the one value that counts
    // as owned.
    for (int stored : {0, 2, -1, 1}) {
        Settings::SetInt("SkirtColor_Mint", stored);
        EXPECT_EQ(skirts[1]->IsItemUnlocked(), stored == 1) << stored;
    }
    EXPECT_TRUE(skirts[0]->IsItemUnlocked()) << "owned from the start without a key";
    skirts[2]->UnlockThisItem();
    EXPECT_EQ(Settings::GetInt("SkirtColor_Gold"), 1);
    // Each kind of skin has its own key prefix, so a skirt and a design with equal tags would not
    // share ownership.
    designs[1]->UnlockThisItem();
    EXPECT_EQ(Settings::GetInt("CharacterDesign_Hat"), 1);
}

TEST_F(SkinCatalogueTest, FixedSkirtDesignRaisesBothEventsAndChoosingASkirtTakesItOff) {
    SkinManager* m = Make();
    // Mint has not been unlocked, yet the choice is accepted and stored. The manager does not
    // check ownership here, so that is up to the caller.
    m->SetCurrentSkirtColor(skirts[1]);
    BillowTest::EventWatcher designChanged(m->OnCharacterDesignChanged);
    BillowTest::EventWatcher skirtChanged(m->OnSkirtSkinChanged);
    // Both handlers write to one list, because separate counters could not show that the design
    // event comes before the skirt event.
    std::vector<std::string> order;
    auto a = m->OnCharacterDesignChanged.Add([&](auto d) { order.push_back("design " + d->tag); });
    auto b = m->OnSkirtSkinChanged.Add([&](auto s) { order.push_back("skirt " + s->tag); });
    m->SetCurrentCharacterSkin(designs[2]);
    EXPECT_EQ(order, (std::vector<std::string>{"design Bride", "skirt Bridal"}));
    EXPECT_EQ(m->GetCurrentSkirtColor(), fixed);
    // Passing true looks past the design's fixed skirt to the colour the player chose.
    EXPECT_EQ(m->GetCurrentSkirtColor(true), skirts[1]) << "the player's own colour is kept";
    EXPECT_EQ(Settings::GetString("SelectedSkirtColor"), "Mint") << "the fixed skirt is not stored";
    order.clear();
    // A fixed skirt would hide the new colour, so the design first goes back to entry zero and
    // then the skirt changes. Both events are raised again in that order.
    m->SetCurrentSkirtColor(skirts[3]);
    EXPECT_EQ(order, (std::vector<std::string>{"design Classic", "skirt Sky"}));
    EXPECT_EQ(m->GetCurrentCharacterSkin(), designs[0]);
    a.Disconnect();
    b.Disconnect();
}

TEST_F(SkinCatalogueTest, StoreOrderPutsOwnedFirstThenSortKeysAndFiltersRarity) {
    skirts = {Skirt("A", Rarity::Cool, PurchaseType::Coins, 2),
              Skirt("B", Rarity::Cool, PurchaseType::None, 5),
              Skirt("C", Rarity::Spicy, PurchaseType::Coins, 0),
              Skirt("D", Rarity::Cool, PurchaseType::Coins, 2),
              Skirt("E", Rarity::Cool, PurchaseType::Rewarded, 1),
              Skirt("F", Rarity::Cool, PurchaseType::Coins, 1)};
    Settings::SetInt("SkirtColor_D", 1);
    SkinManager* m = Make();
    // D is owned through its key and B through its purchase type, so they lead, with sort orders 2
    // and 5. Among the locked ones E and F share order 1, and F comes first because Coins sorts
    // before Rewarded, although E is listed earlier. A has order 2 and ends the list.
    EXPECT_EQ(Tags(m->GetAllSkirtColorSkinsSortedUnlockedFirst(Rarity::Cool)), "D B F E A");
    EXPECT_EQ(Tags(m->GetAllSkirtColorSkinsSortedUnlockedFirst(Rarity::Spicy)), "C");
    // Nothing is filtered here, so Spicy C leads with order 0. A and D tie on both sort order and
    // purchase type and come out as listed, and B with order 5 is last even though it is owned.
    EXPECT_EQ(Tags(m->GetAllSkirtColorSkinsSorted()), "C F E A D B") << "ownership not a key";
}

TEST_F(SkinCatalogueTest, LockedCountsAndPresentsFollowRarity) {
    SkinManager* m = Make();
    EXPECT_EQ(m->GetTotalAvailableSkins(Rarity::Cool), 3)
        << "Mint, Sky, Hat; owned Pink not counted";
    EXPECT_EQ(m->GetTotalAvailableSkins(Rarity::Spicy), 2);
    // Written after the manager woke, and still taken into account by the next calls.
    Settings::SetInt("SkirtColor_Gold", 1);
    Settings::SetInt("CharacterDesign_Bride", 1);
    EXPECT_EQ(m->GetRandomLockedSkin({Rarity::Spicy}), nullptr);
    EXPECT_FALSE(m->TryActivatePresent(false)) << "no Spicy skin left, even with Cool ones locked";
    // The draw is random, so it is repeated to make a wrongly offered skin likely to show up. The
    // empty list means no rarity filter: both Spicy skins are owned by now, yet a Cool one must
    // still be found.
    for (int i = 0; i < 20; ++i) {
        auto s = m->GetRandomLockedSkin({});
        ASSERT_NE(s, nullptr);
        EXPECT_FALSE(s->IsItemUnlocked());
    }
    for (auto& s : skirts) s->UnlockThisItem();
    for (auto& d : designs) d->UnlockThisItem();
    EXPECT_EQ(m->GetTotalAvailableSkins(Rarity::Cool) + m->GetTotalAvailableSkins(Rarity::Spicy),
              0);
    EXPECT_FALSE(m->TryActivatePresent(true));
}

TEST_F(SkinCatalogueTest, ShippedCatalogueHasEnoughSkinsOverBothRaritiesAndUniqueTags) {
    auto prefab = Engine::AssetDatabase::Load<Engine::Prefab>("prefabs/SkinManager.prefab.json");
    Engine::GameObject* go = Engine::Instantiate(prefab);
    auto* m = go->GetComponent<SkinManager>();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(
        SkinManager::ValidateCatalogue(m->allSkirtColorSkins, m->allCharacterDesignSkins).empty());
    // First index is the kind, skirt or design, and the second is the rarity's numeric value. The
    // size holds for two rarities, and a third would need a wider array.
    int count[2][2] = {};
    for (auto& s : m->allSkirtColorSkins) ++count[0][int(s->rarity)];
    for (auto& d : m->allCharacterDesignSkins) ++count[1][int(d->rarity)];
    EXPECT_GE(m->allSkirtColorSkins.size(), 16u);
    EXPECT_GE(m->allCharacterDesignSkins.size(), 16u);
    for (auto& kind : count)
        for (int n : kind) EXPECT_GT(n, 0) << "every kind has skins of both rarities";
    // Entry zero is what a player with no stored choice wears, so it has to be owned without a
    // purchase.
    EXPECT_EQ(m->allSkirtColorSkins[0]->defaultPurchaseType, PurchaseType::None);
    EXPECT_EQ(m->allCharacterDesignSkins[0]->defaultPurchaseType, PurchaseType::None);
    EXPECT_EQ(CountProblems(""), 0) << "every skin's pictures and models load";
}

TEST_F(SkinCatalogueTest, DuplicateTagsAndEmptyEntriesAreReported) {
    skirts.push_back(Skirt("Mint"));
    skirts.push_back(nullptr);
    auto problems = SkinManager::ValidateCatalogue(skirts, designs);
    // The null entry gives one problem. The tag is reported for both holders, Mint at index 1 and
    // Mint at index 4, which makes three.
    ASSERT_EQ(problems.size(), 3u) << "the empty entry and each of the two Mints";
    EXPECT_NE(problems[1].find("Matching Skirt TAG!! Mint"), std::string::npos) << problems[1];
}

TEST_F(SkinCatalogueTest, MissingPictureOrModelShowsAStandInAndIsReportedOnce) {
    const std::string dir = this->dir + "/content";
    std::filesystem::create_directories(dir + "/skins");
    std::ofstream(dir + "/skins/Broken.asset.json")
        << R"({"type": "CharacterDesignSkin", "fields": {
        "tag": "Broken", "skinTexture": {"asset": "textures/none.png"},
        "graphicsObjectOverride": {"asset": "prefabs/none.prefab.json"}}})";
    // The root is shared by all loading, so it points to the broken folder just for this one Load.
    Engine::AssetDatabase::SetRoot(dir);
    auto d = Engine::AssetDatabase::Load<CharacterDesignSkin>("skins/Broken.asset.json");
    Engine::AssetDatabase::SetRoot("");
    // A missing reference does not make the whole skin fail to load. The two references differ in
    // what they become: the picture turns into a placeholder, while the model stays null.
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->skinTexture && d->skinTexture->isPlaceholder()) << "draws the placeholder";
    EXPECT_EQ(d->graphicsObjectOverride, nullptr) << "worn on the default model";
    EXPECT_EQ(CountProblems("Skin Broken: its skinTexture"), 1);
    EXPECT_EQ(CountProblems("Skin Broken: its graphicsObjectOverride"), 1);
}

}  // namespace
