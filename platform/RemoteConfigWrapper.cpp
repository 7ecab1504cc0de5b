/*
 * Fetches a JSON document of settings and serves its values to the game, with a copy kept in
 * memory and on disk. One State, shared by every wrapper object and guarded by its mutex, holds
 * the copy, its age and tag, the request under way and the values handed out. A fetch answers from
 * the copy while that is recent enough; otherwise, given an address, it starts a web request whose
 * completion handler updates the state and the file. The game learns the outcome by engine message
 * and then reads the values through list and entry objects.
 */
#include "platform/RemoteConfigWrapper.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "engine/core/Console.h"
#include "engine/core/EventLog.h"
#include "engine/core/Messages.h"
#include "engine/data/AssetDatabase.h"
#include "engine/io/Paths.h"
#include "engine/io/WebRequest.h"
#include "platform/NativeClassBuilder.h"
#include "platform/RemoteConfigDocument.h"
#include "platform/ServiceEndpoints.h"

namespace Platform {
namespace {

using Values = RemoteConfigDocument::Values;

// The copy (cached) is kept apart from what the game sees (current): loading the file fills only
// cached, so getRemoteConfigs gives an empty list until a fetch has succeeded.
struct State {
    std::mutex mutex;
    std::function<int64_t()> clock;
    int64_t interval = 3600;
    bool cacheLoaded = false;
    std::optional<Values> cached;  // the last good copy
    int64_t cachedAt = 0;          // when it came from the network
    std::string etag;              // the copy's, for a conditional fetch
    Values current;                // what getRemoteConfigs answers
    std::shared_ptr<Engine::WebRequest> inFlight;
    int networkFetches = 0;
};

State& S() {
    static State state;
    return state;
}

// Reads the clock without locking, so callers hold the mutex. A clock set by a test must not call
// back into this class, as the mutex is not recursive.
int64_t Now() {
    if (S().clock) return S().clock();
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string CachePath() {
    return (std::filesystem::path(Engine::Paths::persistentDataPath()) /
            RemoteConfigWrapper::kCacheFile)
        .string();
}

void Answer(const char* callback) {
    Engine::Messages::Send(RemoteConfigWrapper::kTargetObject, callback, "");
}

void Problem(const std::string& what) {
    if (Engine::Console::FirstTime("remote-config:" + what))
        Engine::Console::LogWarning("Remote configuration: " + what);
}

void LoadCache() {
    State& s = S();
    if (s.cacheLoaded) return;
    // Set before the file is read, so a missing or damaged copy is tried once and not at every
    // fetch.
    s.cacheLoaded = true;
    std::ifstream in(CachePath(), std::ios::binary);
    if (!in) return;
    std::ostringstream text;
    text << in.rdbuf();
    std::string why;
    auto copy = RemoteConfigDocument::ParseStored(text.str(), &why);
    if (!copy) {
        Problem("the stored copy " + CachePath() + " is damaged (" + why + "); it is not used");
        return;
    }
    s.cached = std::move(copy->values);
    s.cachedAt = copy->fetchedAt;
    s.etag = std::move(copy->etag);
}

// Takes the tag from the state, so s.etag must already belong to these values. A failed write is
// only logged: the copy in memory goes on serving this run.
void StoreCache(const Values& values, int64_t at, const std::string& url) {
    try {
        Engine::AssetDatabase::WriteTextAtomically(
            CachePath(), RemoteConfigDocument::WriteStored({values, at, S().etag, url}));
    } catch (const std::exception& e) {
        Problem(std::string("the copy could not be stored: ") + e.what());
    }
}

// The copy answers; "why" says for the event log why the network was not used.
void AnswerFromCache(const char* why) {
    // Callers hold the mutex and have tested s.cached. cachedAt is left alone, so answering from
    // an old copy does not make it count as fresh.
    State& s = S();
    s.current = *s.cached;
    Engine::EventLog::Write("remote_config_fetch",
                            {{"source", "cache"}, {"reason", why}, {"keys", s.current.size()}});
    Answer("OnFetchSucceeded");
}

}  // namespace

RemoteConfigWrapper::RemoteConfigWrapper() : NativeObject(kClassName) {}

std::shared_ptr<RemoteConfigWrapper> RemoteConfigWrapper::Shared() {
    static auto wrapper = std::make_shared<RemoteConfigWrapper>();
    return wrapper;
}

// A negative interval counts as 0, which makes no copy recent enough to spare a request. Success
// is answered even when there is no stored copy.
void RemoteConfigWrapper::initialize(int64_t minimumFetchIntervalSeconds) {
    {
        std::lock_guard lock(S().mutex);
        S().interval = std::max<int64_t>(0, minimumFetchIntervalSeconds);
        LoadCache();
    }
    Answer("OnInitializeSucceeded");
}

void RemoteConfigWrapper::fetch() {
    State& s = S();
    std::string url;
    {
        std::lock_guard lock(s.mutex);
        LoadCache();
        if (s.inFlight) return;  // the fetch under way answers for this one too
        // With a copy from second 10000 and an interval of 3600, a fetch at 13599 answers from the
        // copy and one at 13600 goes on to the network. If the clock was set back to 9000, the age
        // is -1000 and would pass as recent; the last test sends that fetch to the network too.
        if (s.cached && Now() - s.cachedAt < s.interval && Now() >= s.cachedAt) {
            AnswerFromCache("minimum fetch interval");
            return;
        }
    }
    url = ServiceEndpoints::Get(ServiceEndpoint::RemoteConfig);
    if (url.empty()) {
        Problem("no document address is set");
        std::lock_guard lock(s.mutex);
        if (s.cached) {
            AnswerFromCache("no address");
        } else {
            Engine::EventLog::Write("remote_config_fetch",
                                    {{"source", "none"}, {"reason", "no address"}});
            Answer("OnFetchFailed");
        }
        return;
    }
    auto request = Engine::WebRequest::Get(url);
    request->SetTimeout(kFetchTimeoutSeconds).SetMaxResponseBytes(RemoteConfigDocument::kMaxBytes);
    {
        std::lock_guard lock(s.mutex);
        // The tag goes out only with a copy in hand: a 304 has no body, so without a copy there
        // would be nothing to answer with.
        if (s.cached && !s.etag.empty()) request->SetRequestHeader("If-None-Match", s.etag);
        s.inFlight = request;
        ++s.networkFetches;
    }
    request->Completed.Add([](Engine::WebRequest& r) {
        State& s = S();
        std::lock_guard lock(s.mutex);
        // Cleared first, so that however this request ended, the next fetch can start another.
        s.inFlight.reset();
        std::string why;
        std::optional<Values> values;
        if (r.result() == Engine::WebRequestResult::Success && r.responseCode() == 304 &&
            s.cached) {
            // Unchanged: the copy is as good as a new download, and counts as one.
            s.cachedAt = Now();
            // Writing the file again renews its time, so the unchanged copy counts as recent in
            // the next run too. The tag in the state still fits the values.
            StoreCache(*s.cached, s.cachedAt, r.url());
            s.current = *s.cached;
            Engine::EventLog::Write(
                "remote_config_fetch",
                {{"source", "network"}, {"unchanged", true}, {"keys", s.current.size()}});
            Answer("OnFetchSucceeded");
            return;
        }
        if (r.result() != Engine::WebRequestResult::Success)
            why = std::string(Engine::ToString(r.result())) +
                  (r.responseCode() ? " (HTTP " + std::to_string(r.responseCode()) + ")" : "");
        else if (r.responseCode() != 200)
            why = "HTTP " + std::to_string(r.responseCode());
        else
            values = RemoteConfigDocument::Parse(r.text(), &why);
        if (values) {
            s.cached = values;
            s.cachedAt = Now();
            s.current = std::move(*values);
            // Set before StoreCache, which writes it to the file. A reply without a tag clears the
            // old one, so the next request is unconditional.
            s.etag = r.GetResponseHeader("ETag").value_or("");
            StoreCache(s.current, s.cachedAt, r.url());
            Engine::EventLog::Write("remote_config_fetch",
                                    {{"source", "network"}, {"keys", s.current.size()}});
            Answer("OnFetchSucceeded");
            return;
        }
        Problem("fetching " + r.url() + " failed: " + why);
        if (s.cached) {
            AnswerFromCache("network failed");
            return;
        }
        Engine::EventLog::Write("remote_config_fetch", {{"source", "none"}, {"reason", why}});
        Answer("OnFetchFailed");
    });
    // Sent after the lock is released: the handler locks the same mutex and would hang if it ran
    // within Send.
    request->Send();
}

namespace {
class RemoteConfigEntry final : public NativeObject {
public:
    static constexpr const char* kClassName = "com.tessaro.sdk.firebaseremoteconfig.RemoteConfig";
    RemoteConfigEntry(std::string k, std::string v)
        : NativeObject(kClassName), key(std::move(k)), value(std::move(v)) {}
    std::string key, value;
};

class RemoteConfigList final : public NativeObject {
public:
    static constexpr const char* kClassName = "java.util.ArrayList<RemoteConfig>";
    explicit RemoteConfigList(Values v) : NativeObject(kClassName), values(std::move(v)) {}
    int64_t size() { return static_cast<int64_t>(values.size()); }
    NativeResult get(int64_t index) {
        // Tested while the index is still signed, as -1 cast to size_t would be a huge position.
        // With 3 values, 0 to 2 are valid, and 3 fails.
        if (index < 0 || index >= size())
            return NativeResult::Fail(NativeError::Failed,
                                      "index " + std::to_string(index) + " out of bounds");
        auto& [k, v] = values[static_cast<size_t>(index)];
        return NativeResult::Ok(ToNative(std::make_shared<RemoteConfigEntry>(k, v)));
    }
    Values values;
};
}  // namespace

// The list holds its own copy of the values, so a fetch that finishes while the game walks it
// changes neither its size nor its entries.
NativeObjectPtr RemoteConfigWrapper::getRemoteConfigs() {
    std::lock_guard lock(S().mutex);
    return std::make_shared<RemoteConfigList>(S().current);
}

void RemoteConfigWrapper::SetClock(std::function<int64_t()> clock) {
    std::lock_guard lock(S().mutex);
    S().clock = std::move(clock);
}

// The file in the data folder stays, and with cacheLoaded false the next initialize or fetch reads
// it again.
void RemoteConfigWrapper::ResetForTesting() {
    State& s = S();
    std::lock_guard lock(s.mutex);
    if (s.inFlight) s.inFlight->Abort();
    s.inFlight.reset();
    s.clock = nullptr;
    s.etag.clear();
    s.interval = 3600;
    s.cacheLoaded = false;
    s.cached.reset();
    s.cachedAt = 0;
    s.current.clear();
    s.networkFetches = 0;
}

int RemoteConfigWrapper::networkFetches() {
    std::lock_guard lock(S().mutex);
    return S().networkFetches;
}

namespace {
const bool registered =
    NativeClassBuilder<RemoteConfigWrapper>(RemoteConfigWrapper::kClassName)
        .StaticMethod("getInstance", [] { return RemoteConfigWrapper::Shared(); })
        .Method("initialize", &RemoteConfigWrapper::initialize)
        .Method("fetch", &RemoteConfigWrapper::fetch)
        .Method("getRemoteConfigs", &RemoteConfigWrapper::getRemoteConfigs)
        .Register();
// The list and its entries are registered too, because the game calls size and get on what
// getRemoteConfigs returns and reads key and value from each entry.
const bool listRegistered = NativeClassBuilder<RemoteConfigList>(RemoteConfigList::kClassName)
                                .Method("size", &RemoteConfigList::size)
                                .Method("get", &RemoteConfigList::get)
                                .Register();
const bool entryRegistered = NativeClassBuilder<RemoteConfigEntry>(RemoteConfigEntry::kClassName)
                                 .Field("key", [](RemoteConfigEntry& e) { return e.key; })
                                 .Field("value", [](RemoteConfigEntry& e) { return e.value; })
                                 .Register();
}  // namespace

}  // namespace Platform
