#pragma once
// Where the advert mechanisms get the publisher's own adverts: the cross-promotion service of
// the framework's registry, looked up on every request (nobody keeps a service). Tests may put
// another source in its place.

#include <functional>
#include <memory>

#include "crosspromo/AdUnit.h"

namespace Talvane::CrossPromo {
class IAd;
}

namespace Game {

class OwnAds {
public:
    using Source =
        std::function<std::shared_ptr<Talvane::CrossPromo::IAd>(Talvane::CrossPromo::AdUnit)>;

    // A new own advert of the unit, or null when none is ready (or there is no service).
    static std::shared_ptr<Talvane::CrossPromo::IAd> Get(Talvane::CrossPromo::AdUnit unit);
    // Null puts the registry's service back.
    static void SetSource(Source source);
};

}  // namespace Game
