/*
 * Shows one advert and logs what happens to it. Install puts the component on an object that
 * survives scene changes; Update then polls until the service is initialized and has an advert for
 * the unit, subscribes to its events and shows it. A set ad_ marks the work as done, so no second
 * advert follows.
 */
#include "app/OwnAdDemo.h"

#include "crosspromo/CrossPromoService.h"
#include "crosspromo/IAd.h"
#include "crosspromo/Rewarded.h"
#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "foundation/core/Core.h"

namespace App {

using Talvane::CrossPromo::AdUnit;

std::optional<AdUnit> OwnAdDemo::ParseUnit(const std::string& name) {
    if (name == "interstitial") return AdUnit::Interstitial;
    if (name == "rewarded") return AdUnit::Rewarded;
    if (name == "banner") return AdUnit::Banner;
    return std::nullopt;
}

void OwnAdDemo::Install(AdUnit unit) {
    auto* go = Engine::GameObject::Create("OwnAdDemo");
    Engine::Object::DontDestroyOnLoad(go);
    go->AddComponent<OwnAdDemo>()->unit_ = unit;
}

void OwnAdDemo::Record(const char* event) {
    Engine::EventLog::Write("own_ad", {{"unit", ToString(unit_)}, {"event", event}});
}

void OwnAdDemo::Update() {
    if (ad_) return;
    auto* service = ::Core::GetService<Talvane::CrossPromo::CrossPromoService>();
    if (!service || !service->IsInitialized()) return;
    ad_ = service->GetAd(unit_);
    if (!ad_) return;
    // Connected before Show, so that an event raised inside that call is recorded too.
    connections_.emplace_back(ad_->Shown.Add([this] { Record("shown"); }));
    connections_.emplace_back(ad_->Clicked.Add([this] { Record("clicked"); }));
    connections_.emplace_back(ad_->Hidden.Add([this] { Record("hidden"); }));
    connections_.emplace_back(ad_->ShowFailed.Add([this] { Record("failed"); }));
    // The granted or forgone result exists only on the Rewarded type; for an advert of another
    // type the cast gives null.
    if (auto rewarded = std::dynamic_pointer_cast<Talvane::CrossPromo::Rewarded>(ad_))
        connections_.emplace_back(rewarded->HiddenWithResult.Add(
            [this](bool granted) { Record(granted ? "reward_granted" : "reward_forgone"); }));
    Record("show");
    ad_->Show();
}

}  // namespace App
