/*
 * Begin records the z range of each direct child of the level, except those holding finish or
 * bonus parts, and LateUpdate then switches them on or off by the player's z. The ranges are
 * measured once, so a part that moves later keeps its old one.
 */
#include "game/LevelStreamer.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"
#include "game/FinishLineBonusZone.h"
#include "game/FinishLineControl.h"
#include "game/MultiplierHoopControl.h"
#include "game/PlayerKillTrigger.h"

namespace Game {
using namespace Engine;

namespace {
bool AlwaysAwake(GameObject* go) {
    return go->GetComponentInChildren<FinishLineControl>(true) ||
           go->GetComponentInChildren<MultiplierHoopControl>(true) ||
           go->GetComponentInChildren<PlayerKillTrigger>(true) ||
           go->GetComponentInChildren<FinishLineBonusZone>(true);
}
}  // namespace

void LevelStreamer::Begin(Transform* player) {
    player_ = player;
    parts_.clear();
    Transform* root = transform();
    for (int i = 0; i < root->childCount(); ++i) {
        GameObject* go = root->GetChild(i)->gameObject();
        if (AlwaysAwake(go)) continue;
        // Its reach along z: the object itself, and for long pieces (track, rails) its scale.
        const Vector3 p = go->transform()->position();
        // A piece at z 50 with scale 20 gets the range 38 to 62, including the margin of 2 at both
        // ends.
        const float half = std::fabs(go->transform()->lossyScale().z) * 0.5f;
        parts_.push_back({go, p.z - half - 2.0f, p.z + half + 2.0f});
    }
    // Applied at once, so far parts do not stay active until the next late update.
    LateUpdate();
}

void LevelStreamer::LateUpdate() {
    if (!player_) return;
    const float z = player_->position().z;
    for (auto& p : parts_) {
        GameObject* go = p.object.Get();
        if (!go) continue;
        const bool awake = p.zMax >= z - behind && p.zMin <= z + ahead;
        // The active flag of these children belongs to the streamer: a part switched off elsewhere
        // comes back on here while it is in range.
        if (go->activeSelf() != awake) go->SetActive(awake);
    }
}

BILLOW_COMPONENT(LevelStreamer);

}  // namespace Game
