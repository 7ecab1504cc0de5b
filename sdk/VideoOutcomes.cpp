/*
 * Logs the outcome of one video request, then fires the matching provider event; it remembers no
 * requests, so calling it twice fires twice, and VideoOutcomes::Close is what limits callers to
 * one.
 */
#include "sdk/VideoOutcomes.h"

#include "engine/io/Settings.h"
#include "sdk/AdEventLog.h"
#include "sdk/IAdsProvider.h"

namespace Tessaro::HyperCasual {

void SendVideoOutcome(IAdsProvider& provider, VideoOutcome outcome, std::string_view network,
                      const std::string& unit, const std::string& placement, bool realVideo,
                      bool countCancel) {
    // A request with realVideo false is logged as an interstitial but still fires the video
    // events, which carry the flag.
    const char* format = realVideo ? "rewarded" : "interstitial";
    switch (outcome) {
        case VideoOutcome::Success:
            AdEventLog::Write("ad_reward", network, format, unit, placement, {{"real", realVideo}});
            provider.VideoSuccessEvent.Invoke(realVideo);
            break;
        case VideoOutcome::Cancel:
            AdEventLog::Write("ad_cancel", network, format, unit, placement, {{"real", realVideo}});
            // Stored before the event fires, so listeners already read the new count; an absent
            // key reads 0, making the first cancel 1.
            if (countCancel)
                Engine::Settings::SetInt("velmora_canceled_video",
                                         Engine::Settings::GetInt("velmora_canceled_video", 0) + 1);
            provider.VideoCaneceledEvent.Invoke(realVideo);
            break;
        case VideoOutcome::Fail:
            AdEventLog::Write("ad_show_failed", network, format, unit, placement,
                              {{"real", realVideo}});
            provider.VideoFailEvent.Invoke(placement, realVideo);
            break;
    }
}

}  // namespace Tessaro::HyperCasual
