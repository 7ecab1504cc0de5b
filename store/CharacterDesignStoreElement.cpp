/*
 * Ties a store tile to the design being worn. Initialize lets the base set the tile up, fills in
 * the picture and then listens for design changes, so the selected mark follows what is worn; a
 * confirmed tap hands the tile's skin to SkinManager.
 */
#include "store/CharacterDesignStoreElement.h"

#include "engine/core/TypeRegistry.h"
#include "engine/ui/Image.h"
#include "store/SkinManager.h"

namespace Game {
using namespace Engine;

void CharacterDesignStoreElement::Initialize(std::shared_ptr<Skin> skin, PurchaseType type,
                                             bool isStore) {
    SelectableStoreElement::Initialize(std::move(skin), type, isStore);
    if (!skin_) return;
    if (Image* p = storeItemImage.Get()) {
        p->color = Color::White();
        p->sprite = skin_->storeDisplaySprite;
    }
    SkinManager* skins = SkinManager::Instance();
    if (!skins) return;
    wornConnection_ = skins->OnCharacterDesignChanged.Add(
        [self = Ref<CharacterDesignStoreElement>(this)](std::shared_ptr<CharacterDesignSkin> d) {
            if (self) self->UpdateSkinButtonStatus(d.get());
        });
    // Marks the tile at once when its design is already on, without waiting for a change.
    if (skins->GetCurrentCharacterSkin().get() == skin_.get()) UpdateSkinButtonStatus(skin_.get());
}

void CharacterDesignStoreElement::OnConfirmedSelection() {
    SelectableStoreElement::OnConfirmedSelection();
    // The cast is unchecked, so this tile must be given a CharacterDesignSkin.
    if (SkinManager* skins = SkinManager::Instance())
        skins->SetCurrentCharacterSkin(std::static_pointer_cast<CharacterDesignSkin>(skin_));
}

BILLOW_COMPONENT(CharacterDesignStoreElement);

}  // namespace Game
