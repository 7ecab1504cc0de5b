#pragma once
// The analytics SDK as a desktop stand-in: progression, design and advert events, each written
// to the event log ("analytics_sdk_event") and handed to the analytics collector's uploader when
// the game installed one (so the events reach the backend in order, and survive a run offline).
// Events sent before Initialize wait in memory and go out, in order, when it runs.
//
// Main thread.

#include <cstddef>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace Platform {

class AnalyticsSdk {
public:
    enum class ProgressionStatus { Start, Complete, Fail };
    enum class AdAction { Show, Clicked, RewardReceived, FailedShow, Request, Loaded };
    enum class AdType { Interstitial, RewardedVideo, Banner };

    // Events held before Initialize; beyond this the oldest are dropped (and counted).
    static constexpr size_t kMaxHeldEvents = 1000;

    static void Initialize();
    static bool IsInitialized();

    static void AddProgressionEvent(ProgressionStatus status, const std::string& progression01);
    static void AddDesignEvent(const std::string& eventId);
    static void AddDesignEvent(const std::string& eventId, float value);
    static void AddAdEvent(AdAction action, AdType type, const std::string& sdkName,
                           const std::string& placement);

    static const char* ToString(ProgressionStatus s);
    static const char* ToString(AdAction a);
    static const char* ToString(AdType t);

    // Tests: what was sent (after Initialize), and a fresh start.
    static size_t sentCount();
    static std::optional<nlohmann::json> lastSent();
    static size_t droppedCount();
    static void ResetForTesting();
};

}  // namespace Platform
