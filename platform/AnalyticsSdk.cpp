/*
 * Turns typed analytics calls into JSON events and passes them through one gate, Send. Before
 * Initialize the events collect in a bounded queue; afterwards each goes straight to Deliver,
 * which counts it, logs it and hands it to the current uploader if there is one. The queue,
 * counters and last event live in a single function-local state that all the calls share.
 */
#include "platform/AnalyticsSdk.h"

#include <deque>

#include "engine/core/Console.h"
#include "engine/core/EventLog.h"
#include "platform/AnalyticsUploader.h"

namespace Platform {
namespace {

struct State {
    bool initialized = false;
    std::deque<nlohmann::json> held;
    size_t sent = 0;
    size_t dropped = 0;
    std::optional<nlohmann::json> last;
};

State& S() {
    static State state;
    return state;
}

void Deliver(const nlohmann::json& event) {
    State& s = S();
    // Counted and remembered even with no uploader installed, so sentCount tells nothing about
    // arrival at a backend.
    ++s.sent;
    s.last = event;
    Engine::EventLog::Write("analytics_sdk_event", event);
    if (AnalyticsUploader* uploader = AnalyticsUploader::Current()) {
        // Edits a copy, because the kind becomes the uploader's event name and is still read from
        // the original below.
        nlohmann::json params = event;
        params.erase("kind");
        params["backend"] = "analytics_sdk";
        uploader->Record(event.value("kind", "event"), std::move(params));
    }
}

void Send(nlohmann::json event) {
    State& s = S();
    if (s.initialized) {
        Deliver(event);
        return;
    }
    if (s.held.size() >= AnalyticsSdk::kMaxHeldEvents) {
        // With 1000 events held, the next one pushes out the first, so the size stays at 1000.
        s.held.pop_front();
        // The old value is compared, so only the first drop warns while later ones are just
        // counted.
        if (s.dropped++ == 0)
            Engine::Console::LogWarning(
                "AnalyticsSdk: events are sent before the SDK was started; the oldest are dropped");
    }
    s.held.push_back(std::move(event));
}

}  // namespace

void AnalyticsSdk::Initialize() {
    State& s = S();
    if (s.initialized) return;
    s.initialized = true;
    Engine::EventLog::Write("analytics_sdk_init",
                            {{"held", s.held.size()}, {"dropped", s.dropped}});
    // Swapping empties the shared queue before delivery starts, so the loop walks a local list
    // that no call made meanwhile can change.
    std::deque<nlohmann::json> held;
    held.swap(s.held);
    for (const auto& e : held) Deliver(e);
}

bool AnalyticsSdk::IsInitialized() {
    return S().initialized;
}

void AnalyticsSdk::AddProgressionEvent(ProgressionStatus status, const std::string& progression01) {
    Send({{"kind", "progression"}, {"status", ToString(status)}, {"progression01", progression01}});
}

void AnalyticsSdk::AddDesignEvent(const std::string& eventId) {
    Send({{"kind", "design"}, {"eventId", eventId}});
}

void AnalyticsSdk::AddDesignEvent(const std::string& eventId, float value) {
    Send({{"kind", "design"}, {"eventId", eventId}, {"value", value}});
}

void AnalyticsSdk::AddAdEvent(AdAction action, AdType type, const std::string& sdkName,
                              const std::string& placement) {
    Send({{"kind", "ad"},
          {"action", ToString(action)},
          {"adType", ToString(type)},
          {"sdkName", sdkName},
          {"placement", placement}});
}

const char* AnalyticsSdk::ToString(ProgressionStatus s) {
    switch (s) {
        case ProgressionStatus::Start:
            return "Start";
        case ProgressionStatus::Complete:
            return "Complete";
        case ProgressionStatus::Fail:
            return "Fail";
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return "?";
}

const char* AnalyticsSdk::ToString(AdAction a) {
    switch (a) {
        case AdAction::Show:
            return "Show";
        case AdAction::Clicked:
            return "Clicked";
        case AdAction::RewardReceived:
            return "RewardReceived";
        case AdAction::FailedShow:
            return "FailedShow";
        case AdAction::Request:
            return "Request";
        case AdAction::Loaded:
            return "Loaded";
    }
    return "?";
}

const char* AnalyticsSdk::ToString(AdType t) {
    switch (t) {
        case AdType::Interstitial:
            return "Interstitial";
        case AdType::RewardedVideo:
            return "RewardedVideo";
        case AdType::Banner:
            return "Banner";
    }
    return "?";
}

size_t AnalyticsSdk::sentCount() {
    return S().sent;
}
std::optional<nlohmann::json> AnalyticsSdk::lastSent() {
    return S().last;
}
size_t AnalyticsSdk::droppedCount() {
    return S().dropped;
}
void AnalyticsSdk::ResetForTesting() {
    // A fresh state also clears the initialized flag, so later events are held again until
    // Initialize runs.
    S() = State{};
}

}  // namespace Platform
