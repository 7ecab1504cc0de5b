#pragma once
// `billow --own-ad UNIT`: shows one own cross-promotion advert of the unit ("interstitial",
// "rewarded" or "banner") as soon as the cross promotion service has one ready, the way the
// game's advert pacing asks for one; each of its events becomes an "own_ad" record in the event
// log. For scenario tests and for a look at the creatives before the pacing drives them.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crosspromo/AdUnit.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"

namespace Talvane::CrossPromo {
class IAd;
}

namespace App {

class OwnAdDemo final : public Engine::Behaviour {
public:
    // The unit a command-line name stands for; none for an unknown name.
    static std::optional<Talvane::CrossPromo::AdUnit> ParseUnit(const std::string& name);
    // Creates the demo on a persistent object.
    static void Install(Talvane::CrossPromo::AdUnit unit);

    void Update() override;

private:
    void Record(const char* event);
    Talvane::CrossPromo::AdUnit unit_ = Talvane::CrossPromo::AdUnit::Interstitial;
    std::shared_ptr<Talvane::CrossPromo::IAd> ad_;
    std::vector<Engine::ScopedConnection> connections_;
};

}  // namespace App
