/*
 * Dresses the gift box and moves it. Initialize picks the materials, prepares the character inside
 * and raises "Active"; Open triggers the reveal and starts Closing, which waits, restores the
 * start screens and calls Close. Close lowers "Active", and the message at the end of the close
 * animation switches the object off. Drive makes no such decisions: it turns the animator's
 * current state and time into poses. opening_ blocks a second Open until the next Initialize.
 */
#include "store/PresentUnlockControl.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/Routine.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"
#include "game/CharacterGraphicControl.h"
#include "game/CharacterGraphicSpawner.h"
#include "game/PlayerControl.h"
#include "game/SkirtControl.h"
#include "store/CharacterDesignSkin.h"
#include "store/SkinManager.h"
#include "store/SkirtColorSkin.h"
#include "ui/InGameCanvas.h"
#include "ui/PreGameCanvas.h"
#include "ui/UICanvasManager.h"
#include "ui/UIMotion.h"

namespace Game {
using namespace Engine;

namespace {
constexpr float kCloseAfter = 3.0f;
constexpr float kWallOpenDegrees = 105.0f;
}  // namespace

void PresentUnlockControl::Awake() {
    RegisterMessage("OnCloseAnimationCompleted",
                    [this](const std::string&) { gameObject()->SetActive(false); });
}

void PresentUnlockControl::Initialize(const std::shared_ptr<Skin>& skin, bool isFree) {
    // With no skin the box keeps its earlier look and state.
    if (!skin) return;
    opening_ = false;
    shownFor_ = 0;
    for (auto& r : renderers)
        if (r) r->SetSharedMaterial(isFree ? commonPresentBottom : rarePresentBottom);
    for (auto& r : lidRenderers)
        if (r) r->SetSharedMaterial(isFree ? commonPresentTop : rarePresentTop);
    const bool design = skin->Type() == Skin::SkinType::CharacterSkin;
    auto offered = design ? std::static_pointer_cast<CharacterDesignSkin>(skin) : nullptr;
    SkinManager* skins = SkinManager::Instance();
    if (CharacterGraphicSpawner* spawner = graphicSpawner.Get()) {
        // A skirt has no body of its own, so it is shown on the default design's model, which is
        // dressed further down.
        spawner->UpdateCharacterModel(design ? offered : defaultCharacterDesign);
        GameObject* model = spawner->modelObject.Get();
        if (model) {
            // A preview: it touches nothing on the track and dresses only as told here.
            for (Collider* c : model->GetComponentsInChildren<Collider>(true)) c->SetEnabled(false);
            auto* skirt = model->GetComponentInChildren<SkirtControl>(true);
            auto* graphic = model->GetComponentInChildren<CharacterGraphicControl>(true);
            if (skirt) skirt->manualUpdateSkin = true;
            if (graphic) graphic->manualUpdateSkin = true;
            // The half that is not on offer comes from what the player wears: a new design is
            // shown with the current skirt, a new skirt with the current design.
            if (design) {
                if (skirt && skins) skirt->UpdateSkirtColors(skins->GetCurrentSkirtColor(true));
                if (graphic) graphic->UpdateCharacterSkin(offered);
            } else {
                if (skirt) skirt->UpdateSkirtColors(std::static_pointer_cast<SkirtColorSkin>(skin));
                if (graphic && skins)
                    graphic->UpdateCharacterSkin(skins->GetCurrentCharacterSkin());
            }
        }
    }
    if (anim && anim->isInitialized()) anim->SetBool("Active", true);
}

void PresentUnlockControl::Open() {
    if (opening_) return;
    opening_ = true;
    if (anim) anim->SetTrigger("Open");
    StartCoroutine(Closing());
}

Routine PresentUnlockControl::Closing() {
    co_await Wait::Seconds(kCloseAfter);
    if (UICanvasManager* ui = UICanvasManager::Instance())
        ui->SetActiveCanvas<PreGameCanvas, InGameCanvas>();
    Close();
}

// Reached from a decline as well as from Closing, so the object may already be switched off; the
// animator is then left alone.
void PresentUnlockControl::Close() {
    if (anim && anim->isInitialized() && anim->isActiveAndEnabled()) anim->SetBool("Active", false);
}

void PresentUnlockControl::Drive(const Animator& animator, float deltaTime) {
    const AnimatorStateInfo s = animator.GetCurrentAnimatorStateInfo(0);
    // The clamp holds the final pose when a state lasts beyond its end. The values below describe
    // a closed box at rest, and each state changes only what differs from that.
    const float t = std::clamp(s.normalizedTime, 0.0f, 1.0f);
    float boxScale = 1, lidRise = 0, lidScale = 1, wallAngle = 0, girl = 0, wiggle = 0;
    if (s.IsName("Hidden")) {
        // The smallest scale used here is 0.001, since a scale of zero would leave a transform
        // that cannot be inverted.
        boxScale = 0.001f;
        shownFor_ = 0;
    } else if (s.IsName("Shown")) {
        // The pop and the hops run on this clock and not on t, which stops at 1 while the hops
        // have to go on.
        shownFor_ += deltaTime;
        boxScale = UIMotion::BackOut(std::min(1.0f, shownFor_ / 0.45f));
        // The box hops now and then, as if something inside wanted out.
        const float phase = std::fmod(shownFor_, 1.6f);
        // One full swing fills the first 0.4 of every 1.6 seconds: 6 degrees at 0.1 s, back
        // through zero at 0.2 s, -6 at 0.3 s, then still.
        wiggle = phase < 0.4f ? std::sin(phase / 0.4f * 2.0f * Mathf::PI) * 6.0f : 0.0f;
    } else if (s.IsName("Opening")) {
        lidRise = UIMotion::EaseOut(t) * 2.2f;
        lidScale = 1.0f - UIMotion::EaseIn(t);
        wallAngle = kWallOpenDegrees * UIMotion::BackOut(t);
        // She starts to grow at about t = 0.14, when the walls are already moving, and the ramp is
        // complete at about t = 0.86.
        girl = UIMotion::BackOut(std::clamp(t * 1.4f - 0.2f, 0.0f, 1.0f));
    } else if (s.IsName("Opened")) {
        // lidRise drops back to 0 in this state, which does not show because the lid is at its
        // smallest scale.
        lidScale = 0;
        wallAngle = kWallOpenDegrees;
        girl = 1;
    } else if (s.IsName("Closing")) {
        // Only the box's scale changes here; the walls, lid and character keep their values from
        // "Opened", so nothing jumps.
        boxScale = 1.0f - UIMotion::EaseIn(t);
        lidScale = 0;
        wallAngle = kWallOpenDegrees;
        girl = 1;
    }
    if (Transform* b = box.Get()) {
        b->SetLocalScale({boxScale, boxScale, boxScale});
        b->SetLocalRotation(Quaternion::Euler(0, 0, wiggle));
    }
    if (Transform* l = lid.Get()) {
        l->SetLocalPosition({0, 1.05f + lidRise, 0});
        const float k = std::max(lidScale, 0.001f);
        l->SetLocalScale({k, k, k});
        l->SetLocalRotation(Quaternion::Euler(lidRise * 20.0f, 0, lidRise * 12.0f));
    }
    for (auto& w : walls)
        if (Transform* wt = w.Get()) {
            // Each hinge sits at a wall's foot under a parent turned to face out along +z.
            wt->SetLocalRotation(Quaternion::Euler(-wallAngle, 0, 0));
        }
    if (CharacterGraphicSpawner* spawner = graphicSpawner.Get()) {
        // She turns 40 degrees a second once nearly full size. Any smaller size resets the turn,
        // so each reveal starts from the same facing.
        spin_ = girl > 0.99f ? spin_ + deltaTime * 40.0f : 0.0f;
        const float k = std::max(girl, 0.001f);
        Transform* g = spawner->transform();
        g->SetLocalScale({k, k, k});
        g->SetLocalRotation(Quaternion::Euler(0, 180.0f + spin_, 0));
    }
}

void PresentUnlockControl::Reflect(FieldVisitor& v) {
    v.Field("graphicSpawner", graphicSpawner);
    v.Field("anim", anim);
    v.Field("renderers", renderers);
    v.Field("lidRenderers", lidRenderers);
    v.Field("commonPresentBottom", commonPresentBottom);
    v.Field("commonPresentTop", commonPresentTop);
    v.Field("rarePresentBottom", rarePresentBottom);
    v.Field("rarePresentTop", rarePresentTop);
    v.Field("defaultCharacterDesign", defaultCharacterDesign);
    v.Field("box", box);
    v.Field("lid", lid);
    v.Field("walls", walls);
}

BILLOW_COMPONENT(PresentUnlockControl);

}  // namespace Game
