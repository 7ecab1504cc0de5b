/*
 * Keeps one registered finish line and moves a living player who enters its trigger to FinalBlow.
 */
#include "game/FinishLineControl.h"

#include "engine/core/Console.h"
#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "game/PlayerControl.h"
#include "game/SkirtControl.h"

namespace Game {
using namespace Engine;

void FinishLineControl::Awake() {
    if (instance_ && instance_.Get() != this) {
        Console::LogError("Tried to create a second instance of this singleton!", this);
        Object::Destroy(gameObject());
        return;
    }
    instance_ = this;
}

void FinishLineControl::OnDestroy() {
    // A duplicate destroyed from Awake must not clear the first one's registration.
    if (instance_.Get() == this) instance_.Reset();
}

void FinishLineControl::OnTriggerEnter(Collider* other) {
    if (!other) return;
    auto* player = other->gameObject()->GetComponent<PlayerControl>();
    if (!player || player->CurrentState() == PlayerControl::CharacterState::Dead) return;
    // Further contact during the finale is ignored, so the event isn't written twice and the state
    // isn't entered again.
    if (player->CurrentState() == PlayerControl::CharacterState::FinalBlow) return;
    // Logged before the state change, so the size is the one at the crossing; a missing skirt
    // counts as 0.
    EventLog::Write("finish_line", {{"skirt", player->Skirt() ? player->Skirt()->SkirtSize() : 0}});
    player->SetCurrentState(PlayerControl::CharacterState::FinalBlow);
}

void FinishLineControl::Reflect(FieldVisitor& v) {
    v.Field("fanObject", fanObject);
}

BILLOW_COMPONENT(FinishLineControl);

}  // namespace Game
