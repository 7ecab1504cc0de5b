#pragma once
// The skins the player can wear, which ones are worn, and the questions the level schedule
// asks about locked skins. Selection is restored from stored settings at creation.
//
// Presents: TryActivatePresent finds a locked skin of the asked rarity, but no present screen
// exists yet, so it opens nothing and answers false (logged once per level).

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "store/CharacterDesignSkin.h"
#include "store/SkirtColorSkin.h"

namespace Game {

class SkinManager final : public Engine::Behaviour {
public:
    static SkinManager* Instance() { return instance_.Get(); }

    Engine::Event<std::shared_ptr<SkirtColorSkin>> OnSkirtSkinChanged;
    Engine::Event<std::shared_ptr<CharacterDesignSkin>> OnCharacterDesignChanged;

    std::vector<std::shared_ptr<SkirtColorSkin>> allSkirtColorSkins;
    std::vector<std::shared_ptr<CharacterDesignSkin>> allCharacterDesignSkins;

    const std::shared_ptr<SkirtColorSkin>& SelectedSkirtColor() const { return selectedSkirt_; }
    const std::shared_ptr<CharacterDesignSkin>& SelectedCharacterDesign() const {
        return selectedDesign_;
    }

    void SetCurrentSkirtColor(std::shared_ptr<SkirtColorSkin> skin);
    void SetCurrentCharacterSkin(std::shared_ptr<CharacterDesignSkin> skin);
    // The design's own skirt colour unless `ignoreOverride`, else the selected one, else entry 0.
    std::shared_ptr<SkirtColorSkin> GetCurrentSkirtColor(bool ignoreOverride = false) const;
    std::shared_ptr<CharacterDesignSkin> GetCurrentCharacterSkin() const;

    // Locked skins of this rarity over both lists.
    int GetTotalAvailableSkins(Skin::Rarity rarity) const;
    std::shared_ptr<Skin> GetRandomLockedSkin(const std::vector<Skin::Rarity>& rarities) const;
    bool TryActivatePresent(bool isFree);

    void Awake() override;
    void OnDestroy() override;
    void Reflect(Engine::FieldVisitor& v) override;

private:
    static inline Engine::Ref<SkinManager> instance_;
    std::shared_ptr<SkirtColorSkin> selectedSkirt_;
    std::shared_ptr<CharacterDesignSkin> selectedDesign_;
};

}  // namespace Game
