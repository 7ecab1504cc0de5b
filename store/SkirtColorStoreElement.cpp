/*
 * Binds a store tile to one skirt colour: it tints the picture, follows the skin manager's skirt
 * event, and wears the colour once a tap is confirmed.
 */
#include "store/SkirtColorStoreElement.h"

#include "engine/core/TypeRegistry.h"
#include "engine/ui/Image.h"
#include "store/SkinManager.h"

namespace Game {
using namespace Engine;

void SkirtColorStoreElement::Initialize(std::shared_ptr<Skin> skin, PurchaseType type,
                                        bool isStore) {
    SelectableStoreElement::Initialize(std::move(skin), type, isStore);
    // The argument was moved away above, so from here on only skin_ may be read.
    if (!skin_) return;
    if (Image* p = storeItemImage.Get()) {
        p->color = skin_->ReturnSpriteColor();
        p->sprite = skin_->storeDisplaySprite;
    }
    SkinManager* skins = SkinManager::Instance();
    if (!skins) return;
    wornConnection_ = skins->OnSkirtSkinChanged.Add(
        [self = Ref<SkirtColorStoreElement>(this)](std::shared_ptr<SkirtColorSkin> s) {
            if (self) self->UpdateSkinButtonStatus(s.get());
        });
    // The event tells only of later changes, so a skirt already drawn when the tile is built is
    // marked here.
    if (skins->GetCurrentSkirtColor().get() == skin_.get()) UpdateSkinButtonStatus(skin_.get());
}

void SkirtColorStoreElement::OnConfirmedSelection() {
    SelectableStoreElement::OnConfirmedSelection();
    if (SkinManager* skins = SkinManager::Instance())
        skins->SetCurrentSkirtColor(std::static_pointer_cast<SkirtColorSkin>(skin_));
}

BILLOW_COMPONENT(SkirtColorStoreElement);

}  // namespace Game
