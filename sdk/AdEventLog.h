#pragma once
// The adverts' lines in the event log: every request, load, show, display, close, failure,
// reward and click, each with its network, format, unit and placement.
//
// Types: "ad_request" (a load asked for), "ad_loaded", "ad_load_failed", "ad_load_retry",
// "ad_show" (a show asked for), "ad_displayed", "ad_show_failed", "ad_closed", "ad_reward",
// "ad_cancel", "ad_click", "ad_impression", "banner_show", "banner_hide".

#include <string_view>

#include <nlohmann/json.hpp>

namespace Tessaro::HyperCasual {

class AdEventLog {
public:
    static void Write(std::string_view type, std::string_view network, std::string_view format,
                      std::string_view unit, std::string_view placement = {},
                      nlohmann::json extra = nlohmann::json::object());
};

}  // namespace Tessaro::HyperCasual
