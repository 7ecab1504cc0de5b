/*
 * A hoop lives in two steps. Entering its trigger during the final blow costs skirt and stores the
 * hoop in the shared reached_, where each later hoop replaces the one before; LockThis then
 * multiplies the level's coins and enables the second collider, which in turn lets Update grow the
 * platform fill.
 */
#include "game/MultiplierHoopControl.h"

#include "engine/anim/Animator.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/audio/Audio.h"
#include "engine/core/Console.h"
#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "game/PlayerControl.h"
#include "game/SkirtControl.h"
#include "platform/Haptics.h"
#include "store/CurrencyManager.h"

namespace Game {
using namespace Engine;

void MultiplierHoopControl::OnTriggerEnter(Collider* other) {
    if (hasActivated_ || !other) return;
    auto* player = other->gameObject()->GetComponent<PlayerControl>();
    // Only a player rising in the finale passes hoops: the hop after the finale's end (or a
    // body falling back down) must not move the reached multiplier.
    if (!player || player->CurrentState() != PlayerControl::CharacterState::FinalBlow) return;
    // Read before the skirt is reduced, so the log shows the size on entry.
    const int before = player->Skirt() ? player->Skirt()->SkirtSize() : 0;
    hasActivated_ = true;
    reached_ = this;
    EventLog::Write("hoop", {{"multiplier", multiplierValue}, {"skirt", before}});
    Audio::PlayEffect("hoop");
    player->IncrementSkirt(-damage);
    if (anim) anim->SetTrigger("Activate");
    if (triggerCollider) triggerCollider->SetEnabled(false);
    Platform::Haptics::Light();
}

void MultiplierHoopControl::LockThis() {
    // A second call would multiply again: 40 coins at x3 become 120, and would then become 360.
    if (locked_) return;
    locked_ = true;
    Platform::Haptics::Medium();
    if (collider) collider->SetEnabled(true);
    for (auto& ps : allSystems)
        if (ps) ps->Play(true);
    if (CurrencyManager* currency = CurrencyManager::Instance()) {
        // Multiplied in 64 bits and capped before going back to int: 300,000,000 coins at x10 are
        // stored as 2,147,483,647.
        const int64_t total = int64_t(currency->CoinsCollectedThisLevel()) * multiplierValue;
        currency->SetCoinsCollectedThisLevel(int(std::min<int64_t>(total, INT32_MAX)));
        EventLog::Write("hoop_locked", {{"multiplier", multiplierValue},
                                        {"coins", currency->CoinsCollectedThisLevel()}});
    }
    Audio::PlayEffect("multiplier");
}

void MultiplierHoopControl::Update() {
    // The enabled collider doubles as the signal that the hoop is locked, so it has to start
    // disabled in the level or the fill grows from the beginning.
    if (!collider || !collider->enabled() || !platformFill) return;
    // Covers a share of the remaining distance each frame, about 1/15 at 60 frames per second, so
    // growth is quick at first and then slows. The clamp keeps a long frame from overshooting full
    // size.
    platformFill->SetLocalScale(Vector3::Lerp(platformFill->localScale(), Vector3::One(),
                                              Mathf::Clamp01(Time::deltaTime() * 4.0f)));
}

void MultiplierHoopControl::Reflect(FieldVisitor& v) {
    v.Field("multiplierValue", multiplierValue);
    v.Field("allSystems", allSystems);
    v.Field("triggerCollider", triggerCollider);
    v.Field("collider", collider);
    v.Field("platformFill", platformFill);
    v.Field("anim", anim);
    v.Field("damage", damage);
    if (v.IsReading() && (multiplierValue < 1 || damage < 0)) {
        if (Console::FirstTime("hoop:values"))
            Console::LogError("MultiplierHoopControl: multiplier " +
                              std::to_string(multiplierValue) + " or damage " +
                              std::to_string(damage) +
                              " out of range; using at least x1 and no negative damage");
        // The values are corrected whether or not the message was logged. A multiplier of 0 would
        // wipe out the coins, and negative damage would enlarge the skirt.
        multiplierValue = std::max(multiplierValue, 1);
        damage = std::max(damage, 0);
    }
}

BILLOW_COMPONENT(MultiplierHoopControl);

}  // namespace Game
