/*
 * While a target is set, places its own transform at the target's position plus the offsets on
 * every late update, and can deactivate its object once that target is gone.
 */
#include "game/TrackObject.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/TypeRegistry.h"

namespace Game {
using namespace Engine;

void TrackObject::LateUpdate() {
    if (trackedObject) {
        hadTarget_ = true;
        Vector3 p = trackedObject->position() + offset;
        if (childObject) p = p + childObject->position();
        transform()->SetPosition(p);
    } else if (destroyWithParent && hadTarget_) {
        // hadTarget_ keeps an object whose target was never set active.
        gameObject()->SetActive(false);
    }
}

void TrackObject::Reflect(FieldVisitor& v) {
    v.Field("trackedObject", trackedObject);
    v.Field("offset", offset);
    v.Field("childObject", childObject);
    v.Field("destroyWithParent", destroyWithParent);
}

BILLOW_COMPONENT(TrackObject);

}  // namespace Game
