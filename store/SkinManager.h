#pragma once
// The skins the player can wear, which ones are worn, and the questions the level schedule,
// the start screen and the presents ask about locked skins. Selection is restored from
// stored settings at creation; entry 0 of each list is worn when nothing of its kind is.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "store/CharacterDesignSkin.h"
#include "store/SkirtColorSkin.h"

namespace Game {

class PresentUnlockControl;

class SkinManager final : public Engine::Behaviour {
public:
    static SkinManager* Instance() { return instance_.Get(); }

    Engine::Event<std::shared_ptr<SkirtColorSkin>> OnSkirtSkinChanged;
    Engine::Event<std::shared_ptr<CharacterDesignSkin>> OnCharacterDesignChanged;

    std::vector<std::shared_ptr<SkirtColorSkin>> allSkirtColorSkins;
    std::vector<std::shared_ptr<CharacterDesignSkin>> allCharacterDesignSkins;
    Engine::Ref<PresentUnlockControl> presentUnlockControl;

    const std::vector<std::shared_ptr<SkirtColorSkin>>& AllSkirtColorSkins() const {
        return allSkirtColorSkins;
    }
    const std::vector<std::shared_ptr<CharacterDesignSkin>>& AllCharacterDesignSkins() const {
        return allCharacterDesignSkins;
    }
    PresentUnlockControl* GetPresentUnlockControl() const;

    const std::shared_ptr<SkirtColorSkin>& SelectedSkirtColor() const { return selectedSkirt_; }
    const std::shared_ptr<CharacterDesignSkin>& SelectedCharacterDesign() const {
        return selectedDesign_;
    }

    // Choosing a skirt colour takes off a design that wears a fixed skirt (entry 0 goes on).
    void SetCurrentSkirtColor(std::shared_ptr<SkirtColorSkin> skin);
    void SetCurrentCharacterSkin(std::shared_ptr<CharacterDesignSkin> skin);
    void SetCurrentSkin(const std::shared_ptr<Skin>& skin);
    // The design's own skirt colour unless `ignoreOverride`, else the selected one, else entry 0.
    std::shared_ptr<SkirtColorSkin> GetCurrentSkirtColor(bool ignoreOverride = false) const;
    std::shared_ptr<CharacterDesignSkin> GetCurrentCharacterSkin() const;

    // One rarity in store order: owned first, then by sort order, purchase type and rarity;
    // ties keep catalogue order.
    std::vector<std::shared_ptr<CharacterDesignSkin>> GetAllCharacterSkinsSortedUnlockedFirst(
        Skin::Rarity rarity) const;
    std::vector<std::shared_ptr<SkirtColorSkin>> GetAllSkirtColorSkinsSortedUnlockedFirst(
        Skin::Rarity rarity) const;
    std::vector<std::shared_ptr<CharacterDesignSkin>> GetAllCharacterSkinsSorted() const;
    std::vector<std::shared_ptr<SkirtColorSkin>> GetAllSkirtColorSkinsSorted() const;

    // Locked skins of this rarity over both lists.
    int GetTotalAvailableSkins(Skin::Rarity rarity) const;
    // A locked skin of one of `rarities` (any rarity when empty), chosen uniformly; or none.
    std::shared_ptr<Skin> GetRandomLockedSkin(const std::vector<Skin::Rarity>& rarities) const;
    // Offers a locked Cool skin (free) or Spicy skin (for a video) as a present.
    bool TryActivatePresent(bool isFree);
    void ActivatePresent(const std::shared_ptr<Skin>& skin, bool isFree);
    template <class S>
    static void GetUnlockDetails(const std::vector<std::shared_ptr<S>>& skins, int& numUnlock,
                                 int& numTotal) {
        numTotal = int(skins.size());
        numUnlock = 0;
        for (auto& s : skins)
            if (s && s->IsItemUnlocked()) ++numUnlock;
    }
    int GetNumSkirtColorSkinsUnlocked() const;

    // Checks a catalogue as its editor would: empty entries and tags used twice in one list.
    // Returns one message per problem (also logged as errors).
    static std::vector<std::string> ValidateCatalogue(
        const std::vector<std::shared_ptr<SkirtColorSkin>>& skirts,
        const std::vector<std::shared_ptr<CharacterDesignSkin>>& designs);

    void Awake() override;
    void OnDestroy() override;
    void Reflect(Engine::FieldVisitor& v) override;

private:
    void LogWorn(const char* kind, const Skin* skin) const;
    static inline Engine::Ref<SkinManager> instance_;
    std::shared_ptr<SkirtColorSkin> selectedSkirt_;
    std::shared_ptr<CharacterDesignSkin> selectedDesign_;
    bool restoring_ = false;
};

}  // namespace Game
