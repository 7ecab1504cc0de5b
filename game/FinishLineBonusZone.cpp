/*
 * On Start, steps along z from startZ to endZ and instantiates up to three fans per row as
 * children of the zone. Without a fan template it places nothing.
 */
#include "game/FinishLineBonusZone.h"

#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Reflection.h"
#include "engine/core/TypeRegistry.h"
#include "engine/data/Instantiate.h"

namespace Game {
using namespace Engine;

void FinishLineBonusZone::Start() {
    if (!fanObject) return;
    const Vector3 zone = transform()->position();
    int placed = 0;
    for (float z = startZ; z < endZ;) {
        float x = Random::Range(-8.0f, 2.0f);
        // A row ends after three fans or once x reaches 8: from -4, gaps of 7 and 6 put fans at -4
        // and 3, then stop at 9.
        for (int n = 0; n < 3 && x < 8.0f; ++n) {
            const float r = Random::Range(0.0f, 1.0f);
            GameObject* fan = Instantiate(fanObject, transform());
            float gap;
            // About half the fans keep full size and a tenth are halved; the two smallest sizes
            // get narrower gaps.
            if (r < 0.5f) {
                gap = Random::Range(6.0f, 10.0f);
            } else if (r < 0.7f) {
                fan->transform()->SetLocalScale(fan->transform()->localScale() * 0.8f);
                gap = Random::Range(6.0f, 10.0f);
            } else if (r < 0.9f) {
                fan->transform()->SetLocalScale(fan->transform()->localScale() * 0.6f);
                gap = Random::Range(4.0f, 6.0f);
            } else {
                fan->transform()->SetLocalScale(fan->transform()->localScale() * 0.5f);
                gap = Random::Range(4.0f, 6.0f);
            }
            fan->transform()->SetPosition(
                {zone.x + x, zone.y + Random::Range(-5.0f, 5.0f), zone.z + z});
            ++placed;
            x += gap;
        }
        // The step is at least 8, so the loop ends.
        z += Random::Range(8.0f, 14.0f);
    }
    EventLog::Write("bonus_zone", {{"fans", placed}});
}

void FinishLineBonusZone::Reflect(FieldVisitor& v) {
    v.Field("fanObject", fanObject);
    v.Field("startZ", startZ);
    v.Field("endZ", endZ);
}

BILLOW_COMPONENT(FinishLineBonusZone);

}  // namespace Game
