#pragma once
// Where the advert adapters hand every paid impression: the whole record as the SDK gave it,
// the mediation's name and the publisher revenue (absent when the SDK gives none).
//
// Here the record is written to the event log ("impression_record"); the stored queue and
// its delivery to the impression endpoint are not part of this class yet.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Behaviour.h"

namespace Tessaro::HyperCasual {

class AdImpressionTracker final : public Engine::Behaviour {
public:
    static constexpr const char* kObjectName = "AdImpressionTracker";
    void Initialize();
    void TrackImpression(const nlohmann::json& record, const std::string& mediation,
                         std::optional<double> revenue);
    int trackedCount() const { return tracked_; }

private:
    int tracked_ = 0;
};

}  // namespace Tessaro::HyperCasual
