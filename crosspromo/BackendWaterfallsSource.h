#pragma once
// Fetches waterfalls over HTTP from the publisher's backend (Platform::ServiceEndpoints'
// Waterfalls address, "/APP/PLACEMENT" with the application's package identifier): one request
// per default placement of the four units when it starts, and every unit whose default
// placement that is gets the document's adverts. A document that cannot be fetched or read is
// logged (and recorded in the event log) and leaves the units without adverts.
//
// Used when the configuration names it, and in place of the source that delivers nothing when
// the run was pointed at a backend (--backend). Main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "crosspromo/IWaterfallsSource.h"

namespace Engine {
class WebRequest;
}

namespace Talvane::CrossPromo {

class BackendWaterfallsSource final : public IWaterfallsSource {
public:
    static constexpr const char* FullName = "Talvane.CrossPromo.BackendWaterfallsSource";

    void Initialize(ControllerLookup getAdController) override;
    void Deinitialize() override;

    // The address of a placement's waterfall.
    static std::string WaterfallUrl(const std::string& placement);

private:
    void Deliver(const std::string& placement, Engine::WebRequest& request);

    ControllerLookup getAdController_;
    std::vector<std::shared_ptr<Engine::WebRequest>> requests_;
    // Shared with the requests' handlers: answers that arrive after Deinitialize are dropped.
    std::shared_ptr<bool> alive_;
};

}  // namespace Talvane::CrossPromo
