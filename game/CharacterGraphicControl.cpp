/*
 * Paints a character model with a design's texture. Start chooses the source: none when updates
 * are manual, the fixed override, or the skin manager's current design, and only the last also
 * subscribes to later changes. All of them go through UpdateCharacterSkin, which ignores a null
 * design.
 */
#include "game/CharacterGraphicControl.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "store/CharacterDesignSkin.h"
#include "store/SkinManager.h"

namespace Game {
using namespace Engine;

void CharacterGraphicControl::Start() {
    if (manualUpdateSkin) return;
    if (overrideDesign) {
        UpdateCharacterSkin(overrideDesign);
        return;
    }
    if (SkinManager* skins = SkinManager::Instance()) {
        UpdateCharacterSkin(skins->GetCurrentCharacterSkin());
        designConnection_ = skins->OnCharacterDesignChanged.Add(
            [self = Ref<CharacterGraphicControl>(this)](std::shared_ptr<CharacterDesignSkin> d) {
                // The handler holds a Ref instead of a bare this, so a call that comes after the
                // component is gone does nothing.
                if (self) self->UpdateCharacterSkin(d);
            });
    }
}

void CharacterGraphicControl::OnDestroy() {
    designConnection_.Disconnect();
}

void CharacterGraphicControl::UpdateCharacterSkin(
    const std::shared_ptr<CharacterDesignSkin>& skin) {
    if (!skin) return;
    if (rend) {
        const auto& mats = rend->materials();
        // The design goes on the second material slot; a renderer with fewer slots is left as it
        // is.
        if (mats.size() > 1 && mats[1]) mats[1]->SetTexture("_BaseMap", skin->skinTexture);
    }
    if (hatRenderer) {
        hatRenderer->SetEnabled(skin->useHat);
        if (skin->useHat) hatRenderer->material()->SetTexture("_BaseMap", skin->skinTexture);
    }
}

void CharacterGraphicControl::Reflect(FieldVisitor& v) {
    v.Field("manualUpdateSkin", manualUpdateSkin);
    v.Field("rend", rend);
    v.Field("hatRenderer", hatRenderer);
    v.Field("overrideDesign", overrideDesign);
}

BILLOW_COMPONENT(CharacterGraphicControl);

}  // namespace Game
