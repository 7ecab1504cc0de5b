/*
 * Build wires the objects by hand and has to run before anything else, and Fill then puts the
 * manager's sorted Cool skins on the page. Between the two a test can still unlock a skin, and the
 * tiles will show it. Tests that need just the currency and the skins call Build and leave the
 * page empty.
 */
#pragma once
// The store's pieces as the scene makes them, for the store's tests: a skin manager with a
// small catalogue, the currency, and one store page on a canvas with the shipped sub-page and
// tile templates.

#include <memory>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "engine/core/GameObject.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/Prefab.h"
#include "engine/io/Settings.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/UIFactory.h"
#include "store/CurrencyManager.h"
#include "store/SelectableStoreElement.h"
#include "store/SkinManager.h"
#include "store/StorePage.h"

namespace BillowTest {

class StoreFixture : public GameFixture {
protected:
    using Rarity = Game::Skin::Rarity;
    using Status = Game::SelectableStoreElement::ButtonStatus;

    static std::shared_ptr<Game::SkirtColorSkin> Skirt(std::string tag, bool owned = false) {
        // Ownership comes from the purchase type and not from a stored key, so a test that counts
        // keys in Settings does not see the skirts owned this way.
        auto s = std::make_shared<Game::SkirtColorSkin>();
        s->tag = std::move(tag);
        s->defaultPurchaseType = owned ? Game::PurchaseType::None : Game::PurchaseType::Coins;
        return s;
    }
    // `n` skirts, the first owned. A skin unlocked in a run stays new for that run (process),
    // so tests that look at that mark use a prefix of their own.
    static std::vector<std::shared_ptr<Game::SkirtColorSkin>> Skirts(
        int n, const std::string& prefix = "S") {
        std::vector<std::shared_ptr<Game::SkirtColorSkin>> out;
        // Tags are the prefix and the index: Skirts(3) gives S0, S1 and S2, with S0 owned.
        for (int i = 0; i < n; ++i) out.push_back(Skirt(prefix + std::to_string(i), i == 0));
        return out;
    }

    void Build(std::vector<std::shared_ptr<Game::SkirtColorSkin>> skirts, int coins) {
        // Stored before the currency manager is created, so that it starts with this balance.
        Engine::Settings::SetInt("Coins", coins);
        currency = Engine::GameObject::Create("Currency")->AddComponent<Game::CurrencyManager>();
        Engine::GameObject* go = Engine::GameObject::Create("Skins");
        // Inactive until both lists are filled, because the manager works with them as soon as it
        // wakes.
        go->SetActive(false);
        skins = go->AddComponent<Game::SkinManager>();
        skins->allSkirtColorSkins = std::move(skirts);
        auto design = std::make_shared<Game::CharacterDesignSkin>();
        design->tag = "Classic";
        skins->allCharacterDesignSkins = {design};
        go->SetActive(true);

        Engine::Canvas* canvas = Engine::UIFactory::CreateCanvas("Store");
        Engine::RectTransform* view =
            Engine::UIFactory::CreateRect(canvas->transform(), "Page", {0, 0}, {1080, 540});
        view->gameObject()->AddComponent<Engine::Image>()->color = Engine::Color::Clear();
        auto* scroll = view->gameObject()->AddComponent<Engine::ScrollRect>();
        Engine::RectTransform* row =
            Engine::UIFactory::CreateRect(view->transform(), "Row", {0, 0}, {1080, 540}, {0, 0.5f});
        auto* layout = row->gameObject()->AddComponent<Engine::HorizontalLayoutGroup>();
        scroll->content = row;
        scroll->vertical = false;
        // The scroll view sets no limits of its own on the row.
        scroll->movementType = Engine::ScrollRect::MovementType::Unrestricted;
        page = view->gameObject()->AddComponent<Game::StorePage>();
        // The page component is already active here, so these references arrive after it was
        // added. They must all be in place before InitializePage builds sub-pages and tiles from
        // them.
        page->allPageLayoutGroup = layout;
        page->scrollRect = scroll;
        page->pageGridLayoutObject =
            Engine::AssetDatabase::Load<Engine::Prefab>("prefabs/ui/StoreSubPage.prefab.json");
        page->storeElementObject =
            Engine::AssetDatabase::Load<Engine::Prefab>("prefabs/ui/SkirtTile.prefab.json");
    }
    void Fill() {
        // Owned skirts come first, so a tile's place can differ from the skirt's index in the
        // catalogue. A Spicy skirt gets no tile at all.
        page->InitializePage(skins->GetAllSkirtColorSkinsSortedUnlockedFirst(Rarity::Cool));
        // The layout needs frames to run before sizes and positions can be relied on.
        RunFrames(2);
    }
    // Valid only once the page is filled, with i below the number of tiles.
    Game::SelectableStoreElement* Tile(size_t i) const { return page->AllStoreElements()[i].Get(); }

    // Null until Build has run. These are plain pointers to components that belong to their game
    // objects, so the fixture does not delete them.
    Game::CurrencyManager* currency = nullptr;
    Game::SkinManager* skins = nullptr;
    Game::StorePage* page = nullptr;
};

}  // namespace BillowTest
