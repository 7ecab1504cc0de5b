#include "ads/ADManager.h"

#include "engine/core/Console.h"
#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"

namespace Game {

void ADManager::Awake() {
    if (instance_ && instance_.Get() != this) {
        Engine::Console::LogError("Tried to create a second instance of this singleton!", this);
        Engine::Object::Destroy(gameObject());
        return;
    }
    instance_ = this;
    Engine::Object::DontDestroyOnLoad(gameObject());
}

void ADManager::OnDestroy() {
    if (instance_.Get() == this) instance_.Reset();
}

bool ADManager::OnInterstitialTrigger(std::string_view location) {
    Engine::EventLog::Write("interstitial_trigger",
                            {{"location", std::string(location)}, {"shown", false}});
    return false;
}

BILLOW_COMPONENT(ADManager);

}  // namespace Game
