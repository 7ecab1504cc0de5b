/*
 * Holds what the game told the attribution service in one mutex-guarded state object and turns
 * Start into timed callbacks. Start works out the conversion data from the launch link and extras,
 * then queues Pending entries; a frame system later takes out those whose time has come and
 * delivers them by object name. The receiver is read at delivery, so Init must have run before the
 * first entry falls due. The other setters just record their arguments for the getters.
 */
#include "platform/AttributionSdk.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <random>

#include <nlohmann/json.hpp>

#include "engine/core/EngineLoop.h"
#include "engine/core/EngineSystem.h"
#include "engine/core/EventLog.h"
#include "engine/core/Messages.h"
#include "engine/core/Time.h"
#include "engine/io/Application.h"
#include "engine/io/Paths.h"
#include "platform/InstallationFile.h"
#include "platform/LaunchIntent.h"

namespace fs = std::filesystem;

namespace Platform {
namespace {

// One callback waiting for its time. The due time is on the realtimeSinceStartup clock, in
// seconds: a Start at 12.0 with a delay of 1.0 gives 13.0, and the first update at or after that
// delivers it.
struct Pending {
    double due = 0;
    std::string method;
    std::string argument;
};

// The mutex guards all the other fields. Functions here take it for a short stretch and let go
// before calling the event log, the message system or the store.
struct State {
    std::mutex mutex;
    std::map<std::string, std::string> data;
    std::vector<std::string> sources;
    std::optional<std::string> customerUserId;
    std::string devKey;
    std::string receiver;
    bool started = false;
    // Only whether the last token given was non-empty; the token itself is not kept.
    bool uninstallToken = false;
    std::vector<std::string> clicks;
    AttributionSdk::Behaviour behaviour;
    std::vector<Pending> pending;
};
// Built on first use, so the order in which static objects are initialised does not matter.
State& S() {
    static State s;
    return s;
}

// Delivers the callbacks that are due; part of the frame once the SDK has started.
class Deliveries final : public Engine::EngineSystem {
public:
    Engine::FramePart framePart() const override { return Engine::FramePart::Services; }
    // Due entries are moved out under the lock and delivered after it is released. A receiver may
    // call back into this class, and the mutex is not recursive, so delivering with the lock held
    // would deadlock.
    void OnUpdate() override {
        std::vector<Pending> due;
        std::string receiver;
        {
            std::lock_guard lock(S().mutex);
            double now = Engine::Time::realtimeSinceStartup();
            auto& p = S().pending;
            // erase already returns the next entry, so only the other branch steps forward.
            // Entries that fall due in the same frame keep the order in which they were queued.
            for (auto it = p.begin(); it != p.end();) {
                if (it->due <= now) {
                    due.push_back(std::move(*it));
                    it = p.erase(it);
                } else {
                    ++it;
                }
            }
            receiver = S().receiver;
        }
        for (const Pending& d : due) Engine::Messages::Deliver(receiver, d.method, d.argument);
    }
    // Drops callbacks not yet delivered; the started flag and the recorded data stay.
    void OnReset() override {
        std::lock_guard lock(S().mutex);
        S().pending.clear();
    }
};

// The loop is given a plain pointer, so the object is static and lives until exit. The flag keeps
// a repeated Start from adding it twice.
void EnsureDeliveries() {
    static Deliveries deliveries;
    static bool added = false;
    if (!added) {
        Engine::EngineLoop::AddSystem(&deliveries);
        added = true;
    }
}

// The remainder is below 10^19, so it has at most 19 digits and the format pads it with zeros: 42
// becomes seventeen zeros and then 42. The shape has to keep matching IsId.
std::string NewId() {
    std::random_device rd;
    std::mt19937_64 random((uint64_t(rd()) << 32) ^ rd());
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
    char text[64];
    std::snprintf(text, sizeof text, "%lld-%019llu", static_cast<long long>(ms),
                  static_cast<unsigned long long>(random() % 10000000000000000000ull));
    return text;
}

// Checks the shape NewId gives. With 13 digits, a dash and 19 digits the size is 33 and the dash
// is at 13, so 33 - 13 - 1 = 19 passes. A second dash fails the digit test, because only the first
// one is skipped.
bool IsId(const std::string& s) {
    size_t dash = s.find('-');
    if (dash == std::string::npos || dash == 0 || s.size() - dash - 1 != 19) return false;
    for (size_t i = 0; i < s.size(); ++i)
        if (i != dash && !std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

// The order of the keys outranks the order of the pairs: "pid" is looked for in the whole list
// before "media_source" is tried. Empty values count as missing.
std::string Lookup(const LaunchIntent::Pairs& pairs, std::initializer_list<const char*> keys) {
    for (const char* key : keys)
        for (const auto& [k, v] : pairs)
            if (k == key && !v.empty()) return v;
    return {};
}

}  // namespace

void AttributionSdk::Init(const std::string& devKey, const std::string& receiverObject) {
    std::lock_guard lock(S().mutex);
    S().devKey = devKey;
    S().receiver = receiverObject;
}

void AttributionSdk::SetCustomerUserId(const std::string& id) {
    std::lock_guard lock(S().mutex);
    S().customerUserId = id;
}

std::string AttributionSdk::ConversionDataForLaunch() {
    LaunchIntent::Pairs params = LaunchIntent::extras();
    // The link's parameters go in front of the extras, so when both carry the same key with a
    // value, Lookup finds the link's.
    if (auto url = LaunchIntent::url())
        if (auto query = LaunchIntent::QueryParameters(*url))
            params.insert(params.begin(), query->begin(), query->end());
    std::string source = Lookup(params, {"pid", "media_source"});
    // Start overwrites this flag with the real answer; a direct caller of this method gets true.
    nlohmann::json data = {{"is_first_launch", true}};
    if (source.empty()) {
        data["af_status"] = "Organic";
    } else {
        data["af_status"] = "Non-organic";
        data["media_source"] = source;
        if (std::string campaign = Lookup(params, {"c", "campaign"}); !campaign.empty())
            data["campaign"] = campaign;
    }
    // Link and extras may hold bytes that are not UTF-8. The default dump would throw on them;
    // this one replaces them.
    return data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void AttributionSdk::Start() {
    EnsureDeliveries();
    // Must be looked at before GetAppsFlyerId makes the id file, or a first launch would look like
    // a later one.
    bool firstLaunch = !fs::exists(fs::path(Engine::Paths::persistentDataPath()) / kIdFileName);
    GetAppsFlyerId();  // the id exists from the first start on
    // Invalid bytes were already replaced when this text was written, so the plain dump further
    // down cannot throw over them.
    nlohmann::json conversion = nlohmann::json::parse(ConversionDataForLaunch());
    conversion["is_first_launch"] = firstLaunch;
    std::optional<std::string> link = LaunchIntent::url();
    std::lock_guard lock(S().mutex);
    S().started = true;
    double now = Engine::Time::realtimeSinceStartup();
    const Behaviour& b = S().behaviour;
    if (link) {
        nlohmann::json open = {{"link", *link}};
        if (auto query = LaunchIntent::QueryParameters(*link))
            for (const auto& [k, v] : *query) open[k] = v;
        // Due at once and queued before the conversion answer, so the link arrives first even with
        // a delay of zero.
        S().pending.push_back(
            {now, "onAppOpenAttribution",
             open.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)});
    }
    // Holds back only the conversion answer; the link callback above is already queued.
    if (!b.answer) return;
    // The network is looked at now, not when the callback falls due. Being offline also decides
    // the message when a failure was asked for as well.
    bool offline =
        Engine::Application::internetReachability() == Engine::NetworkReachability::NotReachable;
    if (b.failConversion || offline)
        S().pending.push_back(
            {now + b.conversionDelaySeconds, "onConversionDataFail",
             offline ? "no network connection" : "the attribution server failed"});
    else
        S().pending.push_back(
            {now + b.conversionDelaySeconds, "onConversionDataSuccess", conversion.dump()});
}

std::string AttributionSdk::GetAppsFlyerId() {
    return InstallationFile::ReadOrMake(kIdFileName, IsId, NewId);
}

// The lock covers only the click list; the event and the store opening run without it.
void AttributionSdk::AttributeAndOpenStore(const std::string& appId, const std::string& campaign,
                                           const std::map<std::string, std::string>& parameters) {
    {
        std::lock_guard lock(S().mutex);
        S().clicks.push_back(appId + " " + campaign);
    }
    Engine::EventLog::Write(
        "attribution_store_click",
        {{"app_id", appId}, {"campaign", campaign}, {"parameters", parameters}});
    Engine::Application::OpenURL("market://details?id=" + appId);
}

// An empty token clears the flag again.
void AttributionSdk::UpdateServerUninstallToken(const std::string& token) {
    std::lock_guard lock(S().mutex);
    S().uninstallToken = !token.empty();
}

// Merges into what is there: a key given again gets the new value, and keys not mentioned keep
// theirs.
void AttributionSdk::SetAdditionalData(const std::map<std::string, std::string>& data) {
    std::lock_guard lock(S().mutex);
    for (auto& [k, v] : data) S().data[k] = v;
}

void AttributionSdk::StartAdRevenue(const std::string& mediation) {
    std::lock_guard lock(S().mutex);
    S().sources.push_back(mediation);
}

// Start reads this when it queues its answers, so it must be set beforehand; entries already
// waiting are not changed.
void AttributionSdk::SetBehaviour(Behaviour behaviour) {
    std::lock_guard lock(S().mutex);
    S().behaviour = behaviour;
}

// Like the getters below, returns a copy made under the lock, so the caller holds nothing that a
// later setter could change.
std::map<std::string, std::string> AttributionSdk::additionalData() {
    std::lock_guard lock(S().mutex);
    return S().data;
}
std::vector<std::string> AttributionSdk::adRevenueSources() {
    std::lock_guard lock(S().mutex);
    return S().sources;
}
std::optional<std::string> AttributionSdk::customerUserId() {
    std::lock_guard lock(S().mutex);
    return S().customerUserId;
}
std::string AttributionSdk::devKey() {
    std::lock_guard lock(S().mutex);
    return S().devKey;
}
bool AttributionSdk::started() {
    std::lock_guard lock(S().mutex);
    return S().started;
}
bool AttributionSdk::hasUninstallToken() {
    std::lock_guard lock(S().mutex);
    return S().uninstallToken;
}
std::vector<std::string> AttributionSdk::storeClicks() {
    std::lock_guard lock(S().mutex);
    return S().clicks;
}

// The delivery system stays registered with the engine loop; with the queue empty it has nothing
// to send until the next Start.
void AttributionSdk::ResetForTesting() {
    std::lock_guard lock(S().mutex);
    S().data.clear();
    S().sources.clear();
    S().customerUserId.reset();
    S().devKey.clear();
    S().receiver.clear();
    S().started = false;
    S().uninstallToken = false;
    S().clicks.clear();
    S().behaviour = {};
    S().pending.clear();
    InstallationFile::Forget();
}

}  // namespace Platform
