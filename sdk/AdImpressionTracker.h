#pragma once
// Every paid impression the advert adapters report becomes a record for the publisher's
// impression endpoint, where advert revenue is counted per installation; records must
// therefore neither be lost nor arrive twice.
//
//  - TrackImpression adds the tracker's fields ("ad_mediation", "app_id", "appsflyer_id",
//    "server_version", "event_timestamp") to the SDK's record, adds the revenue to the
//    lifetime total ("VEL_LIFETIME_REVENUE"), and stores the record at the end of the queue
//    ("MP_IMP_LIST", see ImpressionQueue) in the same transaction as the new total, before it
//    returns. A kill at any moment therefore loses no record and counts no revenue twice.
//  - The sender (ImpressionSender) posts the records one at a time, oldest first, each with a
//    fresh "request_timestamp", to the endpoint's "/send-data/v1" ("MoPub") or
//    "/send-data/ironsource/v1" (any other mediation). A record leaves the queue only once the
//    endpoint answered it; a record sent again after a kill is recognised by the endpoint by
//    its content without "request_timestamp", so each arrives once.
//  - After a failure (no answer, 408, 429, 5xx) the record stays first and the next attempt
//    waits 1, 8, 27, 64 ... seconds of real time (the failure count cubed), at most
//    kMaxRetrySeconds; the wait ends early when the network comes back or the application
//    returns from the background. Any 2xx counts as delivered; other 4xx answers can never
//    succeed and drop the record with an error, as does a 2xx whose "status" is not "ok".
//  - Lifetime revenue thresholds (0.1 ... 2) are reported once per installation as
//    "ad_revenue_over_0_1" ... "ad_revenue_over_2", and the total goes to the conversion
//    reporter.
//
// The endpoint's host comes from ServiceEndpoints (Impressions): HTTPS by default, the
// backend under --backend. Main thread, apart from the sender's own thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Behaviour.h"
#include "sdk/ImpressionQueue.h"

namespace Tessaro::HyperCasual {

class ImpressionSender;

class AdImpressionTracker final : public Engine::Behaviour {
public:
    static constexpr const char* kObjectName = "AdImpressionTracker";
    static constexpr const char* ServerVersion = "v1";
    static constexpr const char* kLifetimeRevenueKey = "VEL_LIFETIME_REVENUE";
    static constexpr float kMaxRetrySeconds = 120.0f;

    // The endpoint's addresses, read from the service endpoints at every call.
    static std::string MoPubServerApi();
    static std::string IronSourceServerApi();
    // Where a record goes: by its "ad_mediation".
    static std::string ServerUrlFor(const nlohmann::json& record);

    AdImpressionTracker();
    ~AdImpressionTracker() override;

    // Loads the lifetime revenue and the stored queue; sending starts with the next frame.
    void Initialize();
    // `impressionData` null: nothing happens. `revenue` may be absent.
    void TrackImpression(const nlohmann::json& impressionData, const std::string& mediation,
                         std::optional<double> revenue);

    // Fields, as the tracker keeps them.
    float failCount = 0;
    bool impressionSending = false;
    const std::vector<double> revenueFloors{0.1, 0.2, 0.3, 0.4, 0.5, 1.0, 2.0};
    int actualFloor = 0;
    double lifetimeRevenue = 0;

    // Adds 1 to failCount and answers the pause before the next attempt in seconds.
    float TimeForNextRetry();
    static double GetLifetimeRevenue();
    void IncreaseLifetimeRevenue(std::optional<double> revenue);
    static std::string LifetimeRevenueText(double revenue);
    static void AddFieldsToImpressionData(nlohmann::json& impressionData,
                                          const std::string& mediation);
    static void AddRequestTimestampToImpressionData(nlohmann::json& impressionData);
    // "ad_revenue_over_" and the threshold with its decimal point as "_" (0_1, ..., 1, 2).
    static std::string RevenueEventName(double floor);

    const ImpressionQueue& queue() const { return queue_; }
    ImpressionQueue& queue() { return queue_; }
    // Real time (Time::realtimeSinceStartup) of the next attempt after a failure.
    double nextAttemptAt() const { return nextAttemptAt_; }
    // A pass of the sender is running.
    bool sending() const;

    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;

private:
    ImpressionQueue queue_;
    std::unique_ptr<ImpressionSender> sender_;
    bool initialized_ = false;
    double nextAttemptAt_ = 0;
    double nextReachabilityCheck_ = 0;
    bool offline_ = false;  // the last look during a pause found no network
};

}  // namespace Tessaro::HyperCasual
