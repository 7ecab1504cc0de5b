#include "game/RailSliderControl.h"

#include "engine/anim/ParticleSystem.h"
#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "game/PlayerControl.h"
#include "game/SkirtControl.h"
#include "store/SkinManager.h"
#include "store/SkirtColorSkin.h"

namespace Game {
using namespace Engine;

void RailSliderControl::Awake() {
    // Out of the animated model, straight under the player, so limbs never carry it.
    Transform* root = transform()->root();
    if (root == transform()) return;
    if (Transform* parent = transform()->parent(); parent && parent != root) {
        model_ = parent->gameObject();
        cameInModel_ = true;
    }
    transform()->SetParent(root, true);
}

bool RailSliderControl::Orphaned() {
    // No longer under its model, the slider would outlive it: a change of design would leave
    // the player another pair of sliders, each changing her velocity on a rail.
    if (!cameInModel_ || model_) return false;
    Object::Destroy(gameObject());
    return true;
}

void RailSliderControl::Start() {
    StartCoroutine([](Ref<RailSliderControl> self) -> Routine {
        if (SkinManager* skins = SkinManager::Instance()) {
            auto colour = [self](const std::shared_ptr<SkirtColorSkin>& c) {
                if (self && self->system && c)
                    self->system->main().startColor = c->ReturnSpriteColor();
            };
            colour(skins->GetCurrentSkirtColor(false));
            self->skinConnection_ = skins->OnSkirtSkinChanged.Add(colour);
        }
        while (self && !self->attachedPlayer) {
            Transform* root = self->transform()->root();
            if (auto* p = root->gameObject()->GetComponentInChildren<PlayerControl>(true))
                self->attachedPlayer = p;
            else
                co_await Wait::NextFrame();
        }
    }(Ref<RailSliderControl>(this)));
}

void RailSliderControl::OnDestroy() {
    skinConnection_.Disconnect();
}

void RailSliderControl::Update() {
    if (Orphaned() || !attachedPlayer) return;
    SkirtControl* skirt = attachedPlayer->Skirt();
    if (skirt && skirt != lastCheckedSkirt_.Get()) {
        lastCheckedSkirt_ = skirt;
        skirt->AddRailReference(this);
    }
}

void RailSliderControl::SetSparks(bool on) {
    if (!system) return;
    system->emission().enabled = on;
    if (on && !system->isPlaying()) system->Play(true);
}

void RailSliderControl::OnTriggerStay(Collider* other) {
    PlayerControl* player = attachedPlayer.Get();
    if (!other || !player || lastFrameSlide_ >= Time::frameCount() || Orphaned()) return;
    if (player->CurrentState() == PlayerControl::CharacterState::Dead) return;
    GameObject* rail = other->gameObject();
    if (rail->GetComponent<RailSliderControl>()) return;
    // A slide starts only from running: the finale and a death are never turned into one.
    const auto state = player->CurrentState();
    if (state != PlayerControl::CharacterState::Moving &&
        state != PlayerControl::CharacterState::Sliding)
        return;
    lastFrameSlide_ = Time::frameCount();
    if (!inContact_)
        EventLog::Write("rail", {{"on", true},
                                 {"side", side},
                                 {"rail", rail->GetName()},
                                 {"z", transform()->position().z}});
    inContact_ = true;
    player->SetCurrentState(PlayerControl::CharacterState::Sliding);
    if (SkirtControl* skirt = player->Skirt()) skirt->AddRailSlider(this);
    SetSparks(true);
    // Sparks where the slider meets the rail: the slider's point straight over the bar.
    if (system) {
        const Vector3 at = transform()->position();
        system->transform()->SetPosition({rail->transform()->position().x, at.y - 0.15f, at.z});
    }
    const Vector3 v =
        rail->transform()->rotation() * Vector3::Forward() * (player->VelocityForward() * 2.0f);
    // Set, not added: both sliders touch the rail in the same step, and velocity changes
    // worked out from the step's velocity would each add the slide's speed again (v' = 2v_rail
    // - v with one pair, growing without bound with more).
    if (Vector3::Dot(v.Normalized(), Vector3::Forward()) > 0.85f)
        if (Engine::Rigidbody* rb = player->Rigidbody()) rb->SetVelocity(v);
}

void RailSliderControl::OnTriggerExit(Collider* other) {
    if (!inContact_) return;
    inContact_ = false;
    EventLog::Write("rail", {{"on", false}, {"side", side}, {"z", transform()->position().z}});
    if (attachedPlayer)
        if (SkirtControl* skirt = attachedPlayer->Skirt()) skirt->RemoveRailSlider(this);
    SetSparks(false);
}

void RailSliderControl::Reflect(FieldVisitor& v) {
    v.Field("system", system);
    v.Field("side", side);
}

BILLOW_COMPONENT(RailSliderControl);

}  // namespace Game
