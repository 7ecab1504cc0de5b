/*
 * Keeps what the game tells the social SDK in one mutex-guarded record and hands it back through
 * the getters. Init notes the id and counts the call at once, but the initialised flag turns true
 * only when the main-thread queue runs the posted completion. The native bridge reaches the same
 * data-processing record through a class registered during static initialisation. Event-log writes
 * and the caller's callback run with the mutex free.
 */
#include "platform/SocialSdk.h"

#include <mutex>

#include "engine/core/EventLog.h"
#include "engine/core/MainThreadQueue.h"
#include "platform/NativeArray.h"
#include "platform/NativeClassBuilder.h"

namespace Platform {
namespace {

struct State {
    std::mutex mutex;
    bool initialized = false;
    std::string appId;
    std::optional<std::vector<std::string>> options;
    std::optional<bool> tracking;
    int initCalls = 0;
    int activateCalls = 0;
};

// Built on first use, so it does not depend on the order in which statics are set up. Callers lock
// its mutex before touching the other fields.
State& S() {
    static State state;
    return state;
}

}  // namespace

bool SocialSdk::IsInitialized() {
    std::lock_guard lock(S().mutex);
    return S().initialized;
}

void SocialSdk::Init(const std::string& appId, const std::string& locale,
                     std::function<void()> onInitComplete) {
    {
        std::lock_guard lock(S().mutex);
        S().appId = appId;
        ++S().initCalls;
    }
    Engine::EventLog::Write("social_sdk_init", {{"app_id", appId}, {"locale", locale}});
    Engine::MainThreadQueue::Post([cb = std::move(onInitComplete)] {
        {
            std::lock_guard lock(S().mutex);
            S().initialized = true;
        }
        // Runs after the lock is released: the mutex is not recursive, so a callback that asks
        // IsInitialized would otherwise deadlock.
        if (cb) cb();
    });
}

// An empty list still counts as set, unlike the nullopt held before the first call. The two
// numbers are accepted but not kept.
void SocialSdk::SetDataProcessingOptions(const std::vector<std::string>& options, int, int) {
    std::lock_guard lock(S().mutex);
    S().options = options;
}

void SocialSdk::SetAdvertiserTrackingEnabled(bool enabled) {
    std::lock_guard lock(S().mutex);
    S().tracking = enabled;
}

void SocialSdk::ActivateApp() {
    int n;
    {
        std::lock_guard lock(S().mutex);
        // Copied under the lock so that the log entry carries this call's own number even if
        // another thread activates meanwhile.
        n = ++S().activateCalls;
    }
    Engine::EventLog::Write("social_app_activated", {{"count", n}});
}

int SocialSdk::activateCalls() {
    std::lock_guard lock(S().mutex);
    return S().activateCalls;
}

std::string SocialSdk::appId() {
    std::lock_guard lock(S().mutex);
    return S().appId;
}
std::optional<std::vector<std::string>> SocialSdk::dataProcessingOptions() {
    std::lock_guard lock(S().mutex);
    return S().options;
}
std::optional<bool> SocialSdk::advertiserTrackingEnabled() {
    std::lock_guard lock(S().mutex);
    return S().tracking;
}
int SocialSdk::initCalls() {
    std::lock_guard lock(S().mutex);
    return S().initCalls;
}
void SocialSdk::ResetForTesting() {
    std::lock_guard lock(S().mutex);
    S().initialized = false;
    S().appId.clear();
    S().options.reset();
    S().tracking.reset();
    S().initCalls = 0;
    S().activateCalls = 0;
}

namespace {
class AdSettings final : public NativeObject {
public:
    AdSettings() : NativeObject("com.facebook.ads.AdSettings") {}
};

const bool registered =
    NativeClassBuilder<AdSettings>("com.facebook.ads.AdSettings")
        .StaticMethod("setDataProcessingOptions",
                      [](NativeObjectPtr array, int64_t country, int64_t state) -> NativeResult {
                          // A null object and one of another class both give a null pointer here,
                          // so both are refused.
                          auto* a = dynamic_cast<NativeArray*>(array.get());
                          if (!a)
                              return NativeResult::Fail(NativeError::BadArguments,
                                                        "expected an array of texts");
                          std::vector<std::string> options;
                          // Values that are not texts are skipped: a list of "a", 5 and "b"
                          // becomes "a", "b".
                          for (auto& v : a->values())
                              if (auto* s = std::get_if<std::string>(&v)) options.push_back(*s);
                          SocialSdk::SetDataProcessingOptions(options, static_cast<int>(country),
                                                              static_cast<int>(state));
                          return NativeResult::Ok();
                      })
        .Register();
}  // namespace

}  // namespace Platform
