/*
 * Pays out a gem: the balance goes up first, and the burst, sound, flying coin and vibration are
 * show around it. Each manager may be absent, and then just its part is skipped.
 */
#include "game/CollectableGem.h"

#include "engine/audio/Audio.h"
#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "game/CameraControl.h"
#include "game/ResourceManager.h"
#include "platform/Haptics.h"
#include "store/CurrencyManager.h"
#include "ui/ConstantCanvas.h"

namespace Game {
using namespace Engine;

void CollectableGem::Start() {
    // Skips the base class's flight, so the next update with a target collects.
    collectInstant_ = true;
}

void CollectableGem::OnCollect() {
    const Vector3 at = transform()->position();
    if (ResourceManager* pools = ResourceManager::Instance())
        pools->SpawnFromPool("CoinParticle", at);
    if (CurrencyManager* currency = CurrencyManager::Instance()) currency->IncrementCoin();
    EventLog::Write("pickup", {{"kind", "gem"}, {"z", at.z}});
    Audio::PlayEffect("gem");
    CameraControl* cam = CameraControl::Instance();
    // The flying coin needs the camera to turn the gem's world position into a screen point.
    // Without a camera or counter it is left out, but the money has already been added.
    if (ConstantCanvas* counter = ConstantCanvas::Instance(); counter && cam && cam->Cam()) {
        Vector3 screen = cam->Cam()->WorldToScreenPoint(at);
        counter->SpawnCoins(1, {screen.x, screen.y, 0}, false);
    }
    Platform::Haptics::Light();
    Object::Destroy(gameObject());
}

BILLOW_COMPONENT(CollectableGem);

}  // namespace Game
