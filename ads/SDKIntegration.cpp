/*
 * The first component to wake stores itself in a static reference and outlives scene loads, so a
 * later copy finds the reference taken and stops before it reaches either SDK.
 */
#include "ads/SDKIntegration.h"

#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "platform/AnalyticsSdk.h"
#include "platform/SocialSdk.h"

namespace Game {

BILLOW_COMPONENT(SDKIntegration);

void SDKIntegration::Awake() {
    if (instance_ && instance_.Get() != this) {
        Engine::Object::Destroy(gameObject());
        return;
    }
    instance_ = this;
    Engine::Object::DontDestroyOnLoad(gameObject());
    Platform::AnalyticsSdk::Initialize();
    // If the SDK is already up it only needs activating; otherwise activation waits for the init
    // callback, which asks again because the start may have failed.
    if (Platform::SocialSdk::IsInitialized()) {
        Platform::SocialSdk::ActivateApp();
        return;
    }
    Platform::SocialSdk::Init(Platform::SocialSdk::appId(), "en_US", [] {
        if (Platform::SocialSdk::IsInitialized())
            Platform::SocialSdk::ActivateApp();
        else
            Engine::Console::Log("Failed to Initialize the Facebook SDK");
    });
}

void SDKIntegration::OnDestroy() {
    // A surplus copy passes through here too and must leave the survivor's reference alone.
    if (instance_.Get() == this) instance_.Reset();
}

}  // namespace Game
