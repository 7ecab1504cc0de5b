/*
 * Requests a waterfall document for each distinct default placement and passes the parsed entries
 * to the units that use that placement. Initialize starts the requests, and each answer comes back
 * through Completed to Deliver, which checks, parses, logs and distributes it. The alive_ flag
 * ties the handlers to the current run: Deinitialize drops it, and an answer arriving afterwards
 * is ignored.
 */
#include "crosspromo/BackendWaterfallsSource.h"

#include <set>

#include "crosspromo/CrossPromoConfigNode.h"
#include "crosspromo/IAdUnitController.h"
#include "crosspromo/WaterfallParser.h"
#include "engine/core/EventLog.h"
#include "engine/io/Application.h"
#include "engine/io/WebRequest.h"
#include "foundation/core/Core.h"
#include "foundation/logger/Log.h"
#include "foundation/reflection/ClassRegistry.h"
#include "platform/ServiceEndpoints.h"

namespace Talvane::CrossPromo {

namespace {

// The reference points into the node, so the caller has to hold the node while using it. Rewarded
// leaves the switch to reach the final return, which also gives the function a result for a value
// outside the listed ones.
const AdUnitConfiguration& UnitConfiguration(const CrossPromoConfigNode& node, AdUnit unit) {
    switch (unit) {
        case AdUnit::EmbeddedSquare:
            return node.embeddedSquareConfiguration;
        case AdUnit::Banner:
            return node.bannerConfiguration;
        case AdUnit::Interstitial:
            return node.interstitialConfiguration;
        case AdUnit::Rewarded:
            break;
    }
    return node.rewardedConfiguration;
}

std::shared_ptr<CrossPromoConfigNode> Node() {
    return Core::Config().GetDeserializedPropertyTree<CrossPromoConfigNode>(
        CrossPromoConfigNode::ConfigNodeKey);
}

}  // namespace

TALVANE_REGISTER_CLASS(BackendWaterfallsSource, IWaterfallsSource,
                       BackendWaterfallsSource::FullName, "crosspromo.waterfalls-source");

std::string BackendWaterfallsSource::WaterfallUrl(const std::string& placement) {
    return Platform::ServiceEndpoints::Get(Platform::ServiceEndpoint::Waterfalls) + "/" +
           Engine::Application::identifier() + "/" + placement;
}

void BackendWaterfallsSource::Initialize(ControllerLookup getAdController) {
    // Ends an earlier run first, so a repeated Initialize does not leave two sets of requests. It
    // also clears the lookup and the flag, which is why both are set after it.
    Deinitialize();
    getAdController_ = std::move(getAdController);
    alive_ = std::make_shared<bool>(true);
    auto node = Node();
    // A set, so units sharing a placement share a request: four units on "default" cause one
    // fetch, not four.
    std::set<std::string> placements;
    for (AdUnit unit : AllAdUnits)
        placements.insert(UnitConfiguration(*node, unit).defaultPlacementIdentifier);
    for (const std::string& placement : placements) {
        if (placement.empty()) continue;
        auto request = Engine::WebRequest::Get(WaterfallUrl(placement));
        request->SetTimeout(30).SetMaxResponseBytes(WaterfallParser::MaxDocumentBytes);
        std::weak_ptr<bool> alive = alive_;
        // The handler captures a bare this, so the flag has to be tested before any member is
        // touched. It is attached before Send so that no completion can be missed.
        request->Completed.Add([this, alive, placement](Engine::WebRequest& r) {
            if (alive.lock()) Deliver(placement, r);
        });
        Log::Info("[CP] Fetching waterfall " + request->url());
        requests_.push_back(request->Send());
    }
}

void BackendWaterfallsSource::Deinitialize() {
    // Dropped before the requests are aborted, so a Completed raised during Abort finds the flag
    // expired and delivers nothing.
    alive_.reset();
    for (auto& request : requests_)
        if (!request->IsDone()) request->Abort();
    requests_.clear();
    getAdController_ = nullptr;
}

void BackendWaterfallsSource::Deliver(const std::string& placement, Engine::WebRequest& request) {
    // A completed transfer is not enough, the status must be exactly 200. A 404 with no error text
    // is reported as "status 404".
    if (request.result() != Engine::WebRequestResult::Success || request.responseCode() != 200) {
        std::string why = request.error().empty()
                              ? "status " + std::to_string(request.responseCode())
                              : request.error();
        Log::Error("[CP] Could not fetch the waterfall of placement " + placement + ": " + why);
        Engine::EventLog::Write(
            "cp_waterfall_failed",
            {{"placement", placement}, {"status", request.responseCode()}, {"error", why}});
        return;
    }
    WaterfallParseResult parsed = WaterfallParser::Parse(request.text());
    if (!parsed.error.empty()) {
        Log::Error("[CP] The waterfall of placement " + placement +
                   " cannot be read: " + parsed.error);
        Engine::EventLog::Write(
            "cp_waterfall_failed",
            {{"placement", placement}, {"status", 200}, {"error", parsed.error}});
        return;
    }
    // Skipped entries are not fatal: the rest of the document is still delivered, whereas a parse
    // error above ends the delivery.
    for (const std::string& why : parsed.skipped)
        Log::Warning("[CP] Waterfall of placement " + placement + ": left out " + why);
    Engine::EventLog::Write("cp_waterfall_fetched", {{"placement", placement},
                                                     {"entries", parsed.entries.size()},
                                                     {"skipped", parsed.skipped.size()}});
    auto node = Node();
    // One document may serve several units, and each receives the full list of entries. A unit
    // without a controller is passed over.
    for (AdUnit unit : AllAdUnits) {
        if (UnitConfiguration(*node, unit).defaultPlacementIdentifier != placement) continue;
        if (IAdUnitController* controller = getAdController_ ? getAdController_(unit) : nullptr)
            controller->SetWaterfallsData(parsed.entries);
    }
}

}  // namespace Talvane::CrossPromo
