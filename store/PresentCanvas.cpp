/*
 * Takes a present offer from its showing to its one answer. Initialize loads the offer and clears
 * answered_, and Activate brings the screen up. The offer is then settled either by UnlockSkin,
 * reached from the free button or a finished video, or by OnNoThanksPressed, and whichever comes
 * first shuts out the other. Both also steer the 3D box: after an opening the box itself brings
 * the start screens back later, while a decline brings them back at once.
 */
#include "store/PresentCanvas.h"

#include "ads/RewardedADButton.h"
#include "engine/anim/Animator.h"
#include "engine/audio/Audio.h"
#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/TypeRegistry.h"
#include "engine/io/Settings.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/GameManager.h"
#include "platform/Haptics.h"
#include "store/PresentUnlockControl.h"
#include "store/SkinManager.h"
#include "ui/InGameCanvas.h"
#include "ui/PreGameCanvas.h"
#include "ui/UICanvasManager.h"

namespace Game {
using namespace Engine;

void PresentCanvas::Awake() {
    RegisterMessage("OnFreeOpenPressed", [this](const std::string&) { OnFreeOpenPressed(); });
    RegisterMessage("OnRewardedVideoCompleted",
                    [this](const std::string&) { OnRewardedVideoCompleted(); });
    RegisterMessage("OnNoThanksPressed", [this](const std::string&) { OnNoThanksPressed(); });
    RegisterMessage("OnExitAnimationCompleted",
                    [this](const std::string&) { OnExitAnimationCompleted(); });
    // The entrance message is accepted but needs no action here.
    RegisterMessage("OnEntranceAnimationCompleted", [](const std::string&) {});
}

void PresentCanvas::Initialize(bool isFree, std::shared_ptr<Skin> skin) {
    skin_ = std::move(skin);
    isFree_ = isFree;
    // Without this reset the next offer would ignore both an opening and a decline.
    answered_ = false;
    for (auto& o : freeObjects)
        if (o) o->SetActive(isFree);
    for (auto& o : rewardedObjects)
        if (o) o->SetActive(!isFree);
    const bool design = skin_ && skin_->Type() == Skin::SkinType::CharacterSkin;
    if (Text* t = newUnlockType.Get())
        t->SetText(design ? "<color=#FFAD37>NEW</color> PLAYER!"
                          : "<color=#FFAD37>NEW</color> SKIRT!");
    if (Image* p = skinPreviewImage.Get(); p && skin_) {
        p->sprite = skin_->ReturnSpriteOverride();
        p->color = skin_->ReturnSpriteColor();
    }
}

void PresentCanvas::Activate() {
    // UnlockSkin leaves "Open" raised, so it is lowered before the screen is shown for another
    // offer.
    if (anim && anim->isInitialized()) anim->SetBool("Open", false);
    ShowAnimated(anim.Get());
    if (RewardedADButton* b = adButton.Get()) b->SetButtonActiveStatus(true, false);
}

void PresentCanvas::Deactivate() {
    if (RewardedADButton* b = adButton.Get()) b->SetButtonActiveStatus(false, false);
    HideAnimated(anim.Get());
}

// The object stays active until the exit animation reports its end; switching it off sooner would
// cut the animation short.
void PresentCanvas::OnExitAnimationCompleted() {
    gameObject()->SetActive(false);
}

void PresentCanvas::OnFreeOpenPressed() {
    // A second tap during the opening finds the screen no longer "Active".
    if (!AnimatorActive()) return;
    UnlockSkin();
}

// Unlike the free button, this does not ask whether the screen is still active: a video that ends
// late still pays, provided the offer is unanswered.
void PresentCanvas::OnRewardedVideoCompleted() {
    UnlockSkin();
}

void PresentCanvas::UnlockSkin() {
    // One answer per offer: a late video completion after a decline or an opening pays
    // nothing more.
    if (answered_ || !skin_) return;
    // Set before the calls below, so that nothing they set off can unlock a second time.
    answered_ = true;
    skin_->UnlockThisItem();
    // Written only when the present is taken; OnNoThanksPressed leaves the recorded level alone.
    Settings::SetInt("LastPresentLevel", GameManager::Level());
    SkinManager* skins = SkinManager::Instance();
    if (skins) skins->SetCurrentSkin(skin_);
    EventLog::Write("present_taken", {{"free", isFree_},
                                      {"kind", Skin::TypeName(skin_->Type())},
                                      {"tag", skin_->tag},
                                      {"level", GameManager::Level()}});
    Platform::Haptics::Medium();
    Audio::PlayEffect("present_open");
    if (skins)
        if (PresentUnlockControl* box = skins->GetPresentUnlockControl()) box->Open();
    SetAnimatorActive(anim.Get(), false);
    if (anim && anim->isInitialized()) anim->SetBool("Open", true);
}

void PresentCanvas::OnNoThanksPressed() {
    if (answered_) return;
    answered_ = true;
    Platform::Haptics::Selection();
    EventLog::Write("present_declined",
                    {{"tag", skin_ ? skin_->tag : ""}, {"level", GameManager::Level()}});
    // There is no reveal to wait for, so the screens change right away and the box closes without
    // opening. The level is not recorded and the skin stays as it was.
    if (UICanvasManager* ui = UICanvasManager::Instance())
        ui->SetActiveCanvas<PreGameCanvas, InGameCanvas>();
    if (SkinManager* skins = SkinManager::Instance())
        if (PresentUnlockControl* box = skins->GetPresentUnlockControl()) box->Close();
}

// The two buttons are listed here but not otherwise used by this class; their presses can come in
// as the messages registered in Awake.
void PresentCanvas::Reflect(FieldVisitor& v) {
    v.Field("anim", anim);
    v.Field("adButton", adButton);
    v.Field("freeObjects", freeObjects);
    v.Field("rewardedObjects", rewardedObjects);
    v.Field("newUnlockType", newUnlockType);
    v.Field("skinPreviewImage", skinPreviewImage);
    v.Field("openButton", openButton);
    v.Field("noThanksButton", noThanksButton);
}

BILLOW_COMPONENT(PresentCanvas);

}  // namespace Game
