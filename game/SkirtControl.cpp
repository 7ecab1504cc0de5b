/*
 * Turns a step count into the skirt's visible scale, collider size, effects and flutter.
 * IncrementSkirt and SetSkirtSize change the count and set a target scale; FixedUpdate then moves
 * the visible scalers towards it, while the collider follows at once. Trigger contacts cut the
 * skirt, launch the player from fans or start a short flare, and Update turns the flare and
 * floating flags into panel rotation. Rail sliders report contact through AddRailSlider and
 * RemoveRailSlider, and their number decides the player's tilt. Awake has to collect the materials
 * before Start applies colours to them.
 */
#include "game/SkirtControl.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/ParticleSystem.h"
#include "engine/audio/Audio.h"
#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "game/Collectable.h"
#include "game/MiscUtility.h"
#include "game/PlayerControl.h"
#include "game/RailSliderControl.h"
#include "game/SparkleSystemFindRenderer.h"
#include "platform/Haptics.h"
#include "store/SkinManager.h"
#include "store/SkirtColorSkin.h"

namespace Game {
using namespace Engine;

namespace {
constexpr int kCutterLayer = 6;
constexpr int kFanLayer = 8;
constexpr int kBlowUpLayer = 12;
}  // namespace

void SkirtControl::ScalerInformation::Reflect(FieldVisitor& v) {
    v.Field("transform", transform);
}

void SkirtControl::RotationInformation::Reflect(FieldVisitor& v) {
    v.Field("transform", transform);
    v.Field("rotationVector", rotationVector);
    v.Field("upRotation", upRotation);
    v.Field("overrideUpRotation", overrideUpRotation);
    v.Field("downRotation", downRotation);
}

void SkirtControl::Awake() {
    skirtMaterialReferences_.clear();
    if (rend) {
        const auto& mats = rend->materials();
        // Renderer slots 0, 2 and 3 become entries 0, 1 and 2 here. A missing slot is stored as
        // null so that the later entries keep their index.
        for (size_t i : {size_t(0), size_t(2), size_t(3)})
            skirtMaterialReferences_.push_back(i < mats.size() ? mats[i] : nullptr);
        // The panels share the renderer's own copies, so colour and flash reach all of them.
        for (auto& r : panelFaces)
            if (r && skirtMaterialReferences_[0]) r->SetSharedMaterial(skirtMaterialReferences_[0]);
        for (auto& r : panelHems)
            if (r && skirtMaterialReferences_[1]) r->SetSharedMaterial(skirtMaterialReferences_[1]);
    }
}

void SkirtControl::Start() {
    player_ = GetComponentInParent<PlayerControl>();
    Transform* root = transform()->root();
    // The search includes inactive objects. Without a marker, sparkleSystem keeps the value it
    // had.
    if (auto* marker = root->gameObject()->GetComponentInChildren<SparkleSystemFindRenderer>(true))
        if (auto* ps = marker->GetComponent<ParticleSystem>()) sparkleSystem = ps;
    // With manualUpdateSkin set, no colour is applied here and skin changes are not followed; the
    // owner calls UpdateSkirtColors.
    if (!manualUpdateSkin) {
        if (overrideSkirtColor) {
            // A fixed colour is worn without being stored as the player's choice, so the
            // player's own colour is never lost (also not when the game ends mid-level).
            UpdateSkirtColors(overrideSkirtColor);
        } else if (SkinManager* skins = SkinManager::Instance()) {
            UpdateSkirtColors(skins->GetCurrentSkirtColor(false));
            skinConnection_ = skins->OnSkirtSkinChanged.Add(
                [self = Ref<SkirtControl>(this)](std::shared_ptr<SkirtColorSkin> c) {
                    if (self) self->UpdateSkirtColors(c);
                });
        }
    }
    // The unscaled sizes are recorded before anything is resized. Later scaling multiplies these
    // values and not the current ones, so repeated changes do not add up.
    baseScale_ = transform()->localScale();
    if (sawCollider) baseColliderRadius_ = sawCollider->radius();
    targetScale_ = 1.0f;
    if (!ripSystem.empty() && ripSystem[0]) defaultRipRadius_ = ripSystem[0]->shape().radius;
    for (auto& s : allSkirtScalers)
        if (s.transform) s.baseScale = s.transform->localScale();
    UpdateCollider();
    for (auto& r : skirtRotationTransforms) {
        // A different offset for each panel keeps the panels from fluttering in step.
        r.randomOffset = Random::Range(0.0f, 99.999f);
        r.fromToRotationAngle = Quaternion::Angle(r.downRotation, r.upRotation);
    }
}

void SkirtControl::OnDestroy() {
    skinConnection_.Disconnect();
}

// Without a player the skirt counts as alive, so it can also be shown on its own.
bool SkirtControl::PlayerDead() const {
    return player_ && player_->CurrentState() == PlayerControl::CharacterState::Dead;
}

// The kill test uses the value before clamping: 5 - 10 gives -5, which is stored as 0 and kills,
// while exactly 0 is survived. The target falls to 0 only if Kill reports a death; otherwise it
// stays at 1 for size 0.
void SkirtControl::SetSkirtSize(int value) {
    skirtSize_ = std::clamp(value, MinSkirtSize, MaxSkirtSize);
    float target = 1.0f + 0.05f * float(skirtSize_);
    if (value < 0) {
        EventLog::Write("skirt_used_up", {{"z", transform()->position().z}});
        const bool died = player_ && player_->Kill();
        if (died) target = 0.0f;
    }
    // The target has to be set first, because UpdateCollider reads targetScale_.
    SetTargetScale(target);
    UpdateCollider();
}

void SkirtControl::IncrementSkirt(int amount) {
    const int before = skirtSize_;
    SetSkirtSize(skirtSize_ + amount);
    // The change is the amount asked for, while the size is clamped: adding 5 at 78 logs a change
    // of 5 and a size of 80.
    EventLog::Write("skirt", {{"change", amount}, {"from", before}, {"size", skirtSize_}});
    if (amount < 0 && !PlayerDead() && !ripSystem.empty()) {
        // Successive cuts take the rip systems in turn, so three systems play as 0, 1, 2, 0.
        // Clearing first restarts one that is still playing.
        ParticleSystem* ps = ripSystem[size_t(ripSystemOn_) % ripSystem.size()].Get();
        if (ps) {
            ps->Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
            ps->Play(true);
        }
        ++ripSystemOn_;
    }
}

void SkirtControl::SetScalerMultiplier(float factor) {
    scalerMultiplier_ = factor;
    for (auto& s : allSkirtScalers)
        if (s.transform) s.transform->SetLocalScale(s.baseScale * factor);
}

// Compares with the old target to choose the motion: a larger value flashes, sparkles and springs,
// while a smaller or equal one eases. A pick-up at full size therefore gives no flash.
void SkirtControl::SetTargetScale(float value) {
    if (value > targetScale_) {
        flashVal_ = 1.0f;
        shrink_ = false;
        if (sparkleSystem) sparkleSystem->Play(true);
    } else {
        shrink_ = true;
    }
    // A collider scaled to nothing drops out of the physics with an error; the smallest size
    // does as well for a dead player's grind triggers, which the rails ignore.
    const float grind = std::max(value, 0.001f);
    for (auto& c : grindCollider_)
        if (c) c->transform()->SetLocalScale({grind, grind, grind});
    // targetScale_ still holds the old scale here and is replaced last, so the rip radius follows
    // the size the skirt had before this change.
    for (ParticleSystem* ps : AllRipSystems())
        ps->shape().radius = defaultRipRadius_ * targetScale_;
    targetScale_ = value;
}

void SkirtControl::UpdateCollider() {
    if (skirtSize_ == 0) return;
    const Vector3 scale = baseScale_ * SizeMultiplier();
    transform()->SetLocalScale(scale);
    // The radius is divided by the scale just set, so the growth is not applied twice. At size 10
    // both targetScale_ and the multiplier are 1.5, so the stored radius stays at its base and the
    // transform alone enlarges it.
    if (sawCollider && scale.x != 0.0f)
        sawCollider->SetRadius(baseColliderRadius_ * targetScale_ * baseScale_.x / scale.x);
}

// Collects the rip systems and their children once, inactive ones included, so later changes to
// ripSystem are not noticed. The returned pointers are meant for use straight away; systems
// destroyed since the first call are left out.
std::vector<ParticleSystem*> SkirtControl::AllRipSystems() {
    if (!ripCollected_) {
        ripCollected_ = true;
        for (auto& r : ripSystem)
            if (r)
                for (ParticleSystem* ps :
                     r->gameObject()->GetComponentsInChildren<ParticleSystem>(true))
                    allRipSystems_.emplace_back(ps);
    }
    std::vector<ParticleSystem*> out;
    for (auto& r : allRipSystems_)
        if (r) out.push_back(r.Get());
    return out;
}

void SkirtControl::FixedUpdate() {
    const float dt = Time::fixedDeltaTime();
    // Shrinking closes a fixed share of the gap each step, 16% at a 0.02 s step, and so does not
    // overshoot.
    if (shrink_) {
        SetScalerMultiplier(Mathf::Lerp(scalerMultiplier_, targetScale_, dt * 8.0f));
        return;
    }
    // Growing works as a damped spring: the gap adds velocity and damping removes a share of it
    // each step. With stiffness 1, a gap of 0.5 and a 0.02 s step, 0.01 is added to the velocity.
    skirtScaleMover_ = (targetScale_ - scalerMultiplier_) * stiffness * dt +
                       std::max(0.0f, 1.0f - damping) * skirtScaleMover_;
    SetScalerMultiplier(scalerMultiplier_ + skirtScaleMover_ * dt);
    // Both tests are needed, since an overshooting spring passes the target at speed and must not
    // be stopped there.
    if (std::fabs(scalerMultiplier_ - targetScale_) < valueThreshold &&
        std::fabs(skirtScaleMover_) < velocityThreshold) {
        SetScalerMultiplier(targetScale_);
        skirtScaleMover_ = 0;
    }
}

void SkirtControl::OnTriggerStay(Collider* other) {
    if (!other || PlayerDead()) return;
    GameObject* go = other->gameObject();
    const int layer = go->layer();
    auto ignored = [this](Collider* c) {
        for (auto& i : ignoreColliders_)
            if (i.Get() == c) return true;
        return false;
    };
    if (layer == kCutterLayer && !ignored(other)) {
        EventLog::Write("cut", {{"element", go->GetName()}, {"z", go->transform()->position().z}});
        Audio::PlayEffect("cutter");
        IncrementSkirt(-10);
        Platform::Haptics::Light();
        // The cut may have killed the player, and a dead player must not collect or be lifted.
        if (PlayerDead()) return;
    }
    if (auto* collectable = go->GetComponent<Collectable>())
        if (!collectable->CharacterTarget() && player_)
            collectable->SetCharacterTarget(player_.Get());
    // Only a fan whose up axis points at least slightly upwards counts. Adding it to
    // ignoreColliders_ makes it count once, although this method is called again while contact
    // lasts.
    if (layer == kFanLayer && !ignored(other) &&
        Vector3::Dot(go->transform()->up(), Vector3::Up()) > 0.1f) {
        ignoreColliders_.emplace_back(other);
        ++fansHit_;
        // Fans met within half a second of a launch are still counted but do not launch again.
        if (fanHitTimer_ <= 0 && player_) {
            player_->HitFan(go->transform()->up() * 8.0f, ForceMode::VelocityChange);
            fanHitTimer_ = 0.5f;
        }
    }
    if (layer == kBlowUpLayer) {
        blowUp_ = true;
        // Renewed while contact lasts, so the flare ends 0.2 s after the last contact.
        blowUpTimer_ = 0.2f;
    }
}

void SkirtControl::LateUpdate() {
    if (fanHitTimer_ > 0) fanHitTimer_ -= Time::deltaTime();
}

void SkirtControl::Update() {
    const float dt = Time::deltaTime();
    const bool finale =
        player_ && player_->CurrentState() == PlayerControl::CharacterState::FinalBlow;
    // Renewed each frame, which keeps the skirt flared for the whole finale.
    if (finale) {
        blowUp_ = true;
        blowUpTimer_ = 0.5f;
    }
    float amplitude;
    if (blowUp_) {
        if (PlayerDead()) blowUp_ = false;
        blowUpTimer_ -= dt;
        if (blowUpTimer_ <= 0) blowUp_ = false;
        amplitude = perlinMultipAir;
        rotationTarget_ = 1.0f;
    } else if (floating_) {
        rotationTarget_ = 1.0f;
        const bool sliding =
            player_ && player_->CurrentState() == PlayerControl::CharacterState::Sliding;
        amplitude = perlinMultipAir * (sliding ? 0.2f : 1.0f);
    } else {
        amplitude = perlinMultipGround;
        rotationTarget_ = 0.0f;
    }
    // Fades quickly at first and then more slowly. The material receives half the value, so a new
    // flash starts from at most 0.5.
    if (flashVal_ > 0) flashVal_ = Mathf::Lerp(flashVal_, 0.0f, dt * 8.0f);
    for (auto& m : skirtMaterialReferences_)
        if (m) m->SetFloat("_OverrideFlash", flashVal_ * 0.5f);
    for (ParticleSystem* ps : AllRipSystems())
        ps->shape().rotation.y = (1 - rotationTarget_) * 40.0f;
    const float t = float(Time::time());
    for (auto& r : skirtRotationTransforms) {
        if (!r.transform) continue;
        const float s = blowUp_ ? perlinSpeed * 0.75f : perlinSpeed;
        const float n =
            MiscUtility::PerlinNoise(t * s + r.randomOffset, t * perlinSpeed + r.randomOffset);
        // Noise around 0.5 is centred on the target and clamped. On the ground with amplitude 0.1,
        // noise of 0.8 gives 0.08 - 0.05 + 0 = 0.03; in the air with 0.3 and target 1, noise of
        // 0.2 gives 0.06 - 0.15 + 1 = 0.91.
        const float k = Mathf::Clamp01(amplitude * n - amplitude * 0.5f + rotationTarget_);
        const Quaternion q =
            Quaternion::RotateTowards(r.downRotation, r.upRotation, k * r.fromToRotationAngle);
        // Eased from the current rotation, so a change between ground and air does not make the
        // panels jump.
        r.transform->SetLocalRotation(
            Quaternion::Slerp(r.transform->localRotation(), q, dt * (blowUp_ ? 10.0f : 8.0f)));
    }
}

// Remembers the slider's capsule once, so that SetTargetScale can resize it with the skirt. A new
// capsule keeps its own scale until the next call there.
void SkirtControl::AddRailReference(RailSliderControl* slider) {
    if (!slider) return;
    if (auto* c = slider->GetComponent<CapsuleCollider>()) {
        for (auto& g : grindCollider_)
            if (g.Get() == c) return;
        grindCollider_.emplace_back(c);
    }
}

void SkirtControl::AddRailSlider(RailSliderControl* slider) {
    // A slider is listed once, because UpdateTilt relies on the number of entries.
    for (auto& s : railSlides_)
        if (s.Get() == slider) {
            UpdateTilt();
            return;
        }
    railSlides_.emplace_back(slider);
    UpdateTilt();
}

void SkirtControl::RemoveRailSlider(RailSliderControl* slider) {
    // Destroyed sliders are dropped as well, or they would keep the count above zero and the
    // player sliding.
    std::erase_if(railSlides_,
                  [slider](const Ref<RailSliderControl>& s) { return !s || s.Get() == slider; });
    // Only a slide ends in running again: a dead player or one in the finale stays so.
    if (railSlides_.empty() && player_ &&
        player_->CurrentState() == PlayerControl::CharacterState::Sliding)
        player_->SetCurrentState(PlayerControl::CharacterState::Moving);
    UpdateTilt();
}

// One contact tilts the player to that side at once. With none or two, the tilt is reset only
// after a short wait, so a brief change of contacts does not make the player flicker; three or
// more change nothing.
void SkirtControl::UpdateTilt() {
    const size_t n = railSlides_.size();
    if (n == 1) {
        if (player_ && railSlides_[0]) player_->SetFallingStatus(railSlides_[0]->Side());
        return;
    }
    if (n >= 3 || delayCheckResetTilt_.IsRunning()) return;
    // The reference is passed as a parameter because the coroutine keeps its parameters, whereas
    // captures would be lost with the temporary lambda.
    delayCheckResetTilt_ = StartCoroutine([](Ref<SkirtControl> self) -> Routine {
        co_await Wait::Seconds(0.05f);
        if (!self) co_return;
        // Counted again after the wait, since contacts may have changed: a single one must keep
        // its tilt.
        const size_t count = self->railSlides_.size();
        if ((count == 0 || count == 2) && self->player_) self->player_->SetFallingStatus(0);
    }(Ref<SkirtControl>(this)));
}

void SkirtControl::UpdateSkirtColors(const std::shared_ptr<SkirtColorSkin>& color) {
    if (!color) return;
    const Color main = color->ReturnSpriteColor();
    // Entries 0 and 2 take the main colour and texture, entry 1 the edge colour; these are
    // positions in skirtMaterialReferences_, not renderer slots.
    for (size_t i : {size_t(0), size_t(2)})
        if (i < skirtMaterialReferences_.size() && skirtMaterialReferences_[i]) {
            skirtMaterialReferences_[i]->SetColor("_BaseColor", main);
            skirtMaterialReferences_[i]->SetTexture("_BaseMap", color->baseMap);
        }
    if (skirtMaterialReferences_.size() > 1 && skirtMaterialReferences_[1])
        skirtMaterialReferences_[1]->SetColor("_BaseColor", color->edgeColor);
    for (ParticleSystem* ps : AllRipSystems()) {
        auto& keys = ps->colorOverLifetime().color.colorKeys;
        // Starts at 1, so the first colour key of each rip effect keeps its own colour.
        for (size_t i = 1; i < keys.size(); ++i) keys[i].color = main;
    }
}

void SkirtControl::Reflect(FieldVisitor& v) {
    // Only the listed fields are reflected; the baselines and offsets inside the entries are
    // worked out in Start.
    v.Field("allSkirtScalers", allSkirtScalers);
    v.Field("skirtRotationTransforms", skirtRotationTransforms);
    v.Field("manualUpdateSkin", manualUpdateSkin);
    v.Field("perlinMultipGround", perlinMultipGround);
    v.Field("perlinMultipAir", perlinMultipAir);
    v.Field("perlinSpeed", perlinSpeed);
    v.Field("rend", rend);
    v.Field("sawCollider", sawCollider);
    v.Field("ripSystem", ripSystem);
    v.Field("overrideSkirtColor", overrideSkirtColor);
    v.Field("stiffness", stiffness);
    v.Field("damping", damping);
    v.Field("valueThreshold", valueThreshold);
    v.Field("velocityThreshold", velocityThreshold);
    v.Field("panelFaces", panelFaces);
    v.Field("panelHems", panelHems);
}

BILLOW_COMPONENT(SkirtControl);

}  // namespace Game
