/*
 * Carries impressions from TrackImpression into the stored queue and has Update push that queue to
 * the endpoint. TrackImpression runs Initialize itself if that has not happened yet, raises the
 * lifetime total, completes the record and stores both together. Update is the sending side: it
 * reads the outcome of the sender's last pass, turns a failure into a growing pause and starts the
 * next pass once the pause is over. The sender exists from Initialize on; until then Update does
 * nothing.
 */
#include "sdk/AdImpressionTracker.h"

#include <charconv>
#include <cmath>

#include "engine/core/EventLog.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/io/Application.h"
#include "engine/io/Settings.h"
#include "platform/AttributionSdk.h"
#include "platform/ServiceEndpoints.h"
#include "sdk/ConversionReporter.h"
#include "sdk/FirebaseBinding.h"
#include "sdk/ImpressionSender.h"
#include "sdk/Log.h"
#include "sdk/UtcClock.h"
#include "sdk/VELMORA.h"

namespace Tessaro::HyperCasual {
using nlohmann::json;
using Utils::Log;

BILLOW_COMPONENT(AdImpressionTracker);

// [SECTION] addresses and record fields

std::string AdImpressionTracker::MoPubServerApi() {
    return Platform::ServiceEndpoints::Get(Platform::ServiceEndpoint::Impressions) + "/send-data/";
}

std::string AdImpressionTracker::IronSourceServerApi() {
    return Platform::ServiceEndpoints::Get(Platform::ServiceEndpoint::Impressions) +
           "/send-data/ironsource/";
}

std::string AdImpressionTracker::ServerUrlFor(const json& record) {
    auto m = record.find("ad_mediation");
    // A missing or non-string "ad_mediation" takes the ironSource address, and so does "mopub",
    // because the comparison is case-sensitive.
    bool mopub = m != record.end() && m->is_string() && m->get_ref<const std::string&>() == "MoPub";
    return (mopub ? MoPubServerApi() : IronSourceServerApi()) + ServerVersion;
}

void AdImpressionTracker::AddFieldsToImpressionData(json& data, const std::string& mediation) {
    data["ad_mediation"] = mediation;
    data["app_id"] = VELMORA::GetLocalParameter("appId");
    data["appsflyer_id"] = Platform::AttributionSdk::GetAppsFlyerId();
    data["server_version"] = ServerVersion;
    data["event_timestamp"] = std::to_string(UtcClock::NowSeconds());
}

void AdImpressionTracker::AddRequestTimestampToImpressionData(json& data) {
    data["request_timestamp"] = std::to_string(UtcClock::NowSeconds());
}

// [SECTION] lifetime revenue

std::string AdImpressionTracker::LifetimeRevenueText(double revenue) {
    // The shortest text that reads back as the same double, independent of the locale: 0.1 gives
    // "0.1" and 1.0 gives "1". A double needs at most 24 characters, so 32 are enough.
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof text, revenue);
    return ec == std::errc() ? std::string(text, end) : "0";
}

double AdImpressionTracker::GetLifetimeRevenue() {
    if (!Engine::Settings::HasKey(kLifetimeRevenueKey)) return 0;
    std::string text = Engine::Settings::GetString(kLifetimeRevenueKey);
    std::string_view s = text;
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    // std::from_chars does not accept a leading plus sign.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The whole text must be one number: for "1.5x" parsing stops at the "x" and the text is
    // refused. std::from_chars also reads "inf" and "nan", hence the check for a finite value.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) {
        Log::Warning(
            "AdImpressionTracker :: GetLifetimeRevenue :: the stored lifetime revenue "
            "is not a number; it counts as 0");
        return 0;
    }
    return value;
}

std::string AdImpressionTracker::RevenueEventName(double floor) {
    std::string text = LifetimeRevenueText(floor);
    for (char& c : text)
        if (c == '.') c = '_';
    return "ad_revenue_over_" + text;
}

void AdImpressionTracker::IncreaseLifetimeRevenue(std::optional<double> revenue) {
    // A revenue that is not a finite number would spoil the total for good.
    if (revenue && std::isfinite(*revenue)) lifetimeRevenue += *revenue;
    if (auto* reporter = ConversionReporter::Instance())
        reporter->UpdateConversionValue(static_cast<float>(lifetimeRevenue));
    // One large revenue can pass several thresholds: from 0.05 to 0.35 it logs 0.1, 0.2 and 0.3
    // and leaves actualFloor at 3. A total equal to a threshold has not passed it. actualFloor is
    // not stored, so after a restart the walk begins at 0 again and LogEventOnce has to hold back
    // the repeats.
    while (actualFloor < static_cast<int>(revenueFloors.size()) &&
           lifetimeRevenue > revenueFloors[actualFloor]) {
        FirebaseBinding::LogEventOnce(RevenueEventName(revenueFloors[actualFloor]));
        ++actualFloor;
    }
}

float AdImpressionTracker::TimeForNextRetry() {
    failCount += 1;
    // The fifth failure in a row would give 5 * 5 * 5 = 125 seconds, so the cap of 120 applies
    // from there on.
    return std::min(failCount * failCount * failCount, kMaxRetrySeconds);
}

// [SECTION] tracking and sending

AdImpressionTracker::AdImpressionTracker() = default;

// Defined here, where ImpressionSender is a complete type, as the unique_ptr needs that to delete
// it. sender_ is declared after queue_ and so is destroyed before the queue it was given.
AdImpressionTracker::~AdImpressionTracker() = default;

void AdImpressionTracker::Initialize() {
    lifetimeRevenue = GetLifetimeRevenue();
    for (const std::string& problem : queue_.Load())
        Log::Error(
            "AdImpressionTracker :: DeserializeImpressions :: Can't Deserialize impression "
            "list :: " +
            problem);
    if (!sender_)
        sender_ = std::make_unique<ImpressionSender>(queue_, [](json& record) {
            // The stamp must be set before the dump below, or the body would go out without it.
            AddRequestTimestampToImpressionData(record);
            // With "replace", invalid UTF-8 in an SDK's text becomes a replacement character; the
            // default handling would throw here.
            return ImpressionSender::Request{
                ServerUrlFor(record), record.dump(-1, ' ', false, json::error_handler_t::replace)};
        });
    initialized_ = true;
    impressionSending = !queue_.empty();
    Engine::EventLog::Write("impression_queue_loaded",
                            {{"queued", queue_.size()}, {"lifetime_revenue", lifetimeRevenue}});
}

void AdImpressionTracker::TrackImpression(const json& impressionData, const std::string& mediation,
                                          std::optional<double> revenue) {
    if (impressionData.is_null()) return;
    // The stored total must be loaded before the revenue is added; otherwise the sum would start
    // at 0 and the batch below would overwrite the real total.
    if (!initialized_) Initialize();
    IncreaseLifetimeRevenue(revenue);
    json record = impressionData.is_object() ? impressionData : json::object();
    if (!impressionData.is_object())
        Log::Warning(
            "AdImpressionTracker :: TrackImpression :: the impression data is not a "
            "dictionary; only the tracker's fields are sent");
    AddFieldsToImpressionData(record, mediation);
    Engine::Settings::Batch alongside;
    alongside.SetString(kLifetimeRevenueKey, LifetimeRevenueText(lifetimeRevenue));
    bool stored = queue_.Append(record, std::move(alongside));
    impressionSending = true;
    json fields = {{"mediation", mediation},
                   {"queued", queue_.size()},
                   {"stored", stored},
                   {"event_timestamp", record["event_timestamp"]},
                   {"lifetime_revenue", lifetimeRevenue}};
    // An absent revenue is logged as null, which keeps it apart from a revenue of 0.
    fields["revenue"] = revenue ? json(*revenue) : json();
    // Moved last, because the fields above still read "event_timestamp" from the record.
    fields["record"] = std::move(record);
    Engine::EventLog::Write("impression_record", fields);
}

bool AdImpressionTracker::sending() const {
    return sender_ && sender_->busy();
}

void AdImpressionTracker::Update() {
    if (!sender_ || sender_->busy()) return;
    ImpressionSender::Report report = sender_->TakeReport();
    double now = Engine::Time::realtimeSinceStartup();
    // Reset before the failure is counted: if failCount is 3 and a pass delivers something and
    // then fails, the pause is 1 second, not 64.
    if (report.delivered || report.dropped) failCount = 0;
    if (report.failed) {
        float pause = TimeForNextRetry();
        nextAttemptAt_ = now + pause;
        Log::Info("AdImpressionTracker :: SendingImpressionData :: next attempt in " +
                  LifetimeRevenueText(pause) + " s");
        Engine::EventLog::Write("impression_retry",
                                {{"fail_count", failCount}, {"pause_seconds", pause}});
    }
    impressionSending = !queue_.empty();
    if (!impressionSending) return;
    if (now < nextAttemptAt_) {
        // The network coming back ends the pause: nothing is gained by waiting it out.
        if (now < nextReachabilityCheck_) return;
        // Reachability is asked at most once a second during a pause, not on every frame.
        nextReachabilityCheck_ = now + 1.0;
        if (Engine::Application::internetReachability() ==
            Engine::NetworkReachability::NotReachable) {
            offline_ = true;
            return;
        }
        // A reachable network ends the pause only if an earlier look found none. With a pause
        // until 127, a look at 103 that finds no network and one at 110 that finds it again,
        // sending resumes at 110.
        if (!offline_) return;
        offline_ = false;
        Log::Info("AdImpressionTracker :: SendingImpressionData :: the network is back");
    }
    // Zero means that no pause is pending. Outside a pause the network is not asked about first; a
    // pass that fails simply starts the next pause.
    nextAttemptAt_ = 0;
    Engine::EventLog::Write("impression_send",
                            {{"queued", queue_.size()}, {"fail_count", failCount}});
    sender_->Kick();
}

// Clearing the time lets the next Update send. failCount stays, so another failure continues with
// the longer pauses.
void AdImpressionTracker::OnApplicationPause(bool paused) {
    // Back from the background: the device may well be on another network by now.
    if (!paused && nextAttemptAt_ > 0) nextAttemptAt_ = 0;
}

void AdImpressionTracker::OnDestroy() {
    if (sender_) sender_->Stop();
}

}  // namespace Tessaro::HyperCasual
