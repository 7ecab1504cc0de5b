#include "store/SkinManager.h"

#include "engine/core/Console.h"
#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Reflection.h"
#include "engine/core/TypeRegistry.h"
#include "engine/io/Settings.h"

namespace Game {

void SkinManager::Awake() {
    if (instance_ && instance_.Get() != this) {
        Engine::Console::LogWarning("Tried to create a second instance of this singleton!", this);
        Engine::Object::Destroy(gameObject());
        return;
    }
    instance_ = this;
    const std::string skirtTag = Engine::Settings::GetString("SelectedSkirtColor", "");
    std::shared_ptr<SkirtColorSkin> skirt;
    for (auto& s : allSkirtColorSkins)
        if (s && s->tag == skirtTag) {
            skirt = s;
            break;
        }
    SetCurrentSkirtColor(skirt);
    const std::string designTag = Engine::Settings::GetString("SelectedCharacterDesign", "");
    std::shared_ptr<CharacterDesignSkin> design;
    for (auto& d : allCharacterDesignSkins)
        if (d && d->tag == designTag) {
            design = d;
            break;
        }
    SetCurrentCharacterSkin(design);
}

void SkinManager::OnDestroy() {
    if (instance_.Get() == this) instance_.Reset();
}

void SkinManager::SetCurrentSkirtColor(std::shared_ptr<SkirtColorSkin> skin) {
    selectedSkirt_ = skin;
    if (skin) Engine::Settings::SetString("SelectedSkirtColor", skin->tag);
    auto design = GetCurrentCharacterSkin();
    if (design && design->overrideSkirtSkin && !allCharacterDesignSkins.empty())
        SetCurrentCharacterSkin(allCharacterDesignSkins[0]);
    OnSkirtSkinChanged.Invoke(selectedSkirt_ ? selectedSkirt_ : GetCurrentSkirtColor());
}

void SkinManager::SetCurrentCharacterSkin(std::shared_ptr<CharacterDesignSkin> skin) {
    selectedDesign_ = skin;
    if (skin) Engine::Settings::SetString("SelectedCharacterDesign", skin->tag);
    OnCharacterDesignChanged.Invoke(GetCurrentCharacterSkin());
    if (skin && skin->overrideSkirtSkin) OnSkirtSkinChanged.Invoke(skin->overrideSkirtSkin);
}

std::shared_ptr<SkirtColorSkin> SkinManager::GetCurrentSkirtColor(bool ignoreOverride) const {
    if (!ignoreOverride) {
        auto design = GetCurrentCharacterSkin();
        if (design && design->overrideSkirtSkin) return design->overrideSkirtSkin;
    }
    if (selectedSkirt_) return selectedSkirt_;
    return allSkirtColorSkins.empty() ? nullptr : allSkirtColorSkins[0];
}

std::shared_ptr<CharacterDesignSkin> SkinManager::GetCurrentCharacterSkin() const {
    if (selectedDesign_) return selectedDesign_;
    return allCharacterDesignSkins.empty() ? nullptr : allCharacterDesignSkins[0];
}

int SkinManager::GetTotalAvailableSkins(Skin::Rarity rarity) const {
    int n = 0;
    for (auto& s : allSkirtColorSkins)
        if (s && s->rarity == rarity && !s->IsItemUnlocked()) ++n;
    for (auto& d : allCharacterDesignSkins)
        if (d && d->rarity == rarity && !d->IsItemUnlocked()) ++n;
    return n;
}

std::shared_ptr<Skin> SkinManager::GetRandomLockedSkin(
    const std::vector<Skin::Rarity>& rarities) const {
    std::vector<std::shared_ptr<Skin>> candidates;
    auto wanted = [&](const Skin& s) {
        if (s.IsItemUnlocked()) return false;
        if (rarities.empty()) return true;
        for (auto r : rarities)
            if (s.rarity == r) return true;
        return false;
    };
    for (auto& s : allSkirtColorSkins)
        if (s && wanted(*s)) candidates.push_back(s);
    for (auto& d : allCharacterDesignSkins)
        if (d && wanted(*d)) candidates.push_back(d);
    if (candidates.empty()) return nullptr;
    return candidates[size_t(Engine::Random::Range(0, int(candidates.size())))];
}

bool SkinManager::TryActivatePresent(bool isFree) {
    auto skin = GetRandomLockedSkin({isFree ? Skin::Rarity::Cool : Skin::Rarity::Spicy});
    // The present screen is not part of the game yet: the offer is recorded and not opened.
    Engine::EventLog::Write("present_offer",
                            {{"free", isFree}, {"skin", skin ? skin->tag : ""}, {"opened", false}});
    return false;
}

void SkinManager::Reflect(Engine::FieldVisitor& v) {
    v.Field("allSkirtColorSkins", allSkirtColorSkins);
    v.Field("allCharacterDesignSkins", allCharacterDesignSkins);
}

BILLOW_COMPONENT(SkinManager);

}  // namespace Game
