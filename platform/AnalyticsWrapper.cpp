/*
 * Gates analytics events behind the user's consent and exposes the calls to a native class
 * binding. LogEvent logs and remembers each event, then sends it, parks it or leaves it unsent,
 * depending on whether consent is granted, unanswered or refused. SetConsent settles the parked
 * events in one go. A mutex guards the shared state and is released before events go to the
 * uploader.
 */
#include "platform/AnalyticsWrapper.h"

#include <deque>
#include <mutex>

#include "engine/core/EventLog.h"
#include "engine/core/Messages.h"
#include "platform/AnalyticsUploader.h"
#include "platform/DesktopBundle.h"
#include "platform/InstallationFile.h"
#include "platform/NativeClassBuilder.h"

namespace Platform {
namespace {

struct State {
    std::mutex mutex;
    std::vector<AnalyticsWrapper::Event> events;
    std::map<std::string, std::string> properties;
    std::optional<bool> consent;
    std::deque<AnalyticsWrapper::Event> waiting;  // logged before the consent answer
};
State& S() {
    static State s;
    return s;
}

void Send(const AnalyticsWrapper::Event& e) {
    // With no uploader installed the event is not sent or queued for later; it remains only in the
    // log and the in-memory list.
    if (auto* uploader = AnalyticsUploader::Current()) uploader->Record(e.name, e.params);
}

bool IsHexId(const std::string& s) {
    if (s.size() != 32) return false;
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace

void AnalyticsWrapper::LogEvent(const std::string& name, nlohmann::json params) {
    Event e{name, params.is_object() ? std::move(params) : nlohmann::json::object()};
    Engine::EventLog::Write("sdk_analytics_event", {{"name", e.name}, {"params", e.params}});
    std::optional<bool> consent;
    {
        std::lock_guard lock(S().mutex);
        // Kept whatever the consent, so events() also lists events that were never sent.
        S().events.push_back(e);
        consent = S().consent;
        if (!consent) {
            // At the limit the oldest waiting event makes room for the newest.
            if (S().waiting.size() >= kMaxWaiting) S().waiting.pop_front();
            S().waiting.push_back(e);
        }
    }
    // The uploader belongs to the main thread, where the binding calls from.
    if (consent.value_or(false)) Send(e);
}

void AnalyticsWrapper::SetUserProperty(const std::string& name, const std::string& value) {
    Engine::EventLog::Write("sdk_analytics_property", {{"name", name}, {"value", value}});
    std::lock_guard lock(S().mutex);
    S().properties[name] = value;
}

void AnalyticsWrapper::SetConsent(bool granted) {
    std::deque<Event> waiting;
    {
        std::lock_guard lock(S().mutex);
        S().consent = granted;
        // The queue empties on either answer. With three events waiting, a refusal logs
        // waiting_events as 3 and discards them, and a later grant does not bring them back.
        waiting.swap(S().waiting);
    }
    Engine::EventLog::Write("sdk_analytics_consent",
                            {{"granted", granted}, {"waiting_events", waiting.size()}});
    if (granted)
        for (const Event& e : waiting) Send(e);
}

std::string AnalyticsWrapper::AppInstanceId() {
    // IsHexId is the test for a usable id: exactly 32 hex digits, in upper or lower case.
    return InstallationFile::ReadOrMake(kIdFileName, IsHexId,
                                        [] { return InstallationFile::RandomHex(32); });
}

std::vector<AnalyticsWrapper::Event> AnalyticsWrapper::events() {
    std::lock_guard lock(S().mutex);
    return S().events;
}
std::map<std::string, std::string> AnalyticsWrapper::userProperties() {
    std::lock_guard lock(S().mutex);
    return S().properties;
}
std::optional<bool> AnalyticsWrapper::consent() {
    std::lock_guard lock(S().mutex);
    return S().consent;
}
void AnalyticsWrapper::ResetForTesting() {
    std::lock_guard lock(S().mutex);
    S().events.clear();
    S().properties.clear();
    S().consent.reset();
    S().waiting.clear();
    InstallationFile::Forget();
}

namespace {
// Initializing this constant performs the registration, so the binding is set up during static
// initialization without an explicit call.
const bool registered =
    NativeClassBuilder<>(AnalyticsWrapper::kClassName)
        .StaticMethod(
            "logEvent",
            [](const NativeArgs& args) -> NativeResult {
                if (args.empty() || args.size() > 2 ||
                    !std::holds_alternative<std::string>(args[0]))
                    return NativeResult::Fail(NativeError::BadArguments,
                                              "logEvent(name[, bundle])");
                nlohmann::json params = nlohmann::json::object();
                if (args.size() == 2) {
                    auto* object = std::get_if<NativeObjectPtr>(&args[1]);
                    auto* bundle = object ? dynamic_cast<DesktopBundle*>(object->get()) : nullptr;
                    // An empty second argument passes as no bundle and leaves the params an empty
                    // object; an object of another type, or a null object pointer, fails here.
                    if (!bundle && !std::holds_alternative<std::monostate>(args[1]))
                        return NativeResult::Fail(NativeError::BadArguments,
                                                  "argument 2 must be a bundle");
                    if (bundle) params = bundle->ToJson();
                }
                AnalyticsWrapper::LogEvent(std::get<std::string>(args[0]), std::move(params));
                return NativeResult::Ok();
            })
        .StaticMethod("setUserProperty", &AnalyticsWrapper::SetUserProperty)
        .StaticMethod("setConsent", &AnalyticsWrapper::SetConsent)
        .StaticMethod("getAppInstanceId",
                      [] {
                          Engine::Messages::Send("FirebaseManager", "AppInstanceIdReceived",
                                                 AnalyticsWrapper::AppInstanceId());
                      })
        .Register();
}  // namespace

}  // namespace Platform
