#include "sdk/AdImpressionTracker.h"

#include "engine/core/EventLog.h"
#include "engine/core/TypeRegistry.h"

namespace Tessaro::HyperCasual {

BILLOW_COMPONENT(AdImpressionTracker);

void AdImpressionTracker::Initialize() {}

void AdImpressionTracker::TrackImpression(const nlohmann::json& record,
                                          const std::string& mediation,
                                          std::optional<double> revenue) {
    ++tracked_;
    nlohmann::json fields = {{"mediation", mediation}, {"record", record}};
    fields["revenue"] = revenue ? nlohmann::json(*revenue) : nlohmann::json();
    Engine::EventLog::Write("impression_record", fields);
}

}  // namespace Tessaro::HyperCasual
