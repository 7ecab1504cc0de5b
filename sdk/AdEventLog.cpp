/*
 * Merges the advert's own fields into the caller's extra ones, overwriting equal names, and passes
 * them on as one event while the log is open.
 */
#include "sdk/AdEventLog.h"

#include "engine/core/EventLog.h"

namespace Tessaro::HyperCasual {

void AdEventLog::Write(std::string_view type, std::string_view network, std::string_view format,
                       std::string_view unit, std::string_view placement, nlohmann::json extra) {
    if (!Engine::EventLog::IsOpen()) return;
    // String keys can only be set on an object, so anything else is discarded.
    if (!extra.is_object()) extra = nlohmann::json::object();
    extra["network"] = network;
    extra["format"] = format;
    extra["unit"] = unit;
    if (!placement.empty()) extra["placement"] = placement;
    Engine::EventLog::Write(type, extra);
}

}  // namespace Tessaro::HyperCasual
