#pragma once
// Helpers of the consent tests: a fresh engine, data folder and configuration document per test,
// a platform advertising-identifier query the test answers, scripted consent views, and the
// event log and console lines to assert on.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Console.h"
#include "engine/core/EventLog.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/io/Application.h"
#include "engine/io/Paths.h"
#include "engine/io/Settings.h"
#include "foundation/core/Core.h"
#include "foundation/tasks/TaskCompletionSource.h"
#include "privacy/ConsentService.h"
#include "privacy/IConsentView.h"
#include "support/EngineFixture.h"
#include "support/EventWatcher.h"
#include "support/LogCapture.h"
#include "support/Process.h"

namespace PrivacyTest {

using namespace Talvane::Privacy;
using Talvane::Tasks::Task;
using Talvane::Tasks::TaskCompletionSource;

// One showing of a scripted view: what it was shown with, and the answer the test gives.
struct Showing {
    std::string view;
    ConsentStatusList shown;
    TaskCompletionSource<ConsentViewResult> answer;
};

// Scripted views record every showing; the test answers them.
struct Views {
    static inline std::vector<std::shared_ptr<Showing>> showings;
    static inline int created = 0;
    // Grants every kind of a showing.
    static void GrantAll(Showing& s) {
        ConsentStatusList granted;
        for (const auto& [kind, status] : s.shown)
            granted.emplace_back(kind, ConsentStatus::Granted);
        s.answer.TrySetResult(ConsentViewResult(granted));
    }
    static void Reset() {
        // Whatever a test left open ends, so nothing waits beyond the test.
        for (auto& s : showings) s->answer.TrySetResult(ConsentViewResult("test over"));
        showings.clear();
        created = 0;
    }
};

// Asks for every kind.
class ScriptedView : public IConsentView {
public:
    ScriptedView() { ++Views::created; }
    ConsentType SupportedConsentTypes() const override { return ConsentType::All; }
    Task<ConsentViewResult> Show(ConsentStatusList consentsStatuses) override {
        auto s = std::make_shared<Showing>();
        s->view = Name();
        s->shown = std::move(consentsStatuses);
        Views::showings.push_back(s);
        return s->answer.GetTask();
    }
    virtual std::string Name() const { return "Tests.ScriptedView"; }
};
class SecondScriptedView final : public ScriptedView {
    std::string Name() const override { return "Tests.SecondScriptedView"; }
};
// Cannot ask for anything but the privacy policy.
class NarrowView final : public ScriptedView {
    ConsentType SupportedConsentTypes() const override { return ConsentType::PrivacyPolicy; }
};
class ThrowingView final : public IConsentView {
    ConsentType SupportedConsentTypes() const override { return ConsentType::All; }
    Task<ConsentViewResult> Show(ConsentStatusList) override {
        throw std::runtime_error("the view could not be drawn");
    }
};

// The platform's advertising-identifier query, answered by the test.
struct AdvertisingIdPlatform {
    bool supported = true;
    std::optional<bool> answerAtOnce = true;  // tracking enabled; none: the test answers
    std::vector<Engine::Application::AdvertisingIdCallback> pending;
    int queries = 0;
    void Answer(bool trackingEnabled) {
        auto callbacks = pending;
        for (auto& c : callbacks) c("id", trackingEnabled, "");
    }
};

class ConsentFixture : public BillowTest::EngineFixture {
public:
    static nlohmann::json ViewConfig(int kinds, const std::string& view, bool automatic) {
        return {{"consentType", kinds},
                {"consentViewTypeName", view},
                {"askForConsentAutomatically", automatic}};
    }
    static nlohmann::json ConsentNode(nlohmann::json views, std::string management = "") {
        return {{"consentTypeViewConfigurations", std::move(views)},
                {"consentManagementViewTypeName", std::move(management)},
                {"consentStatusDataTypeName", "Talvane.Privacy.StoredSettingsConsentStatusData"}};
    }

protected:
    void SetUp() override {
        EngineFixture::SetUp();
        root = BillowTest::MakeTempDir("billow-consent-");
        Engine::Paths::SetDataPath(root + "/content");
        Engine::Paths::SetPersistentDataPath(root + "/data");
        Engine::Settings::Close();
        Core::ResetForTesting({});
        Views::Reset();
        previousProvider = Engine::Application::SetAdvertisingIdProvider(
            [this](Engine::Application::AdvertisingIdCallback callback) {
                ++platform.queries;
                if (!platform.supported) return false;
                if (platform.answerAtOnce) {
                    bool tracking = *platform.answerAtOnce;
                    Engine::MainThreadQueue::Post(
                        [callback, tracking] { callback("id", tracking, ""); });
                } else {
                    platform.pending.push_back(callback);
                }
                return true;
            });
        Engine::EventLog::Open(root + "/events.jsonl");
    }
    void TearDown() override {
        Engine::EventLog::Close();
        if (service && service->IsInitialized()) service->Deinitialize();
        Views::Reset();
        // Each await resumes at a frame's drain: let every request of the test unwind.
        if (service)
            RunUntil([this] {
                const auto& automatic = service->AutomaticRequest();
                return !automatic.IsValid() || automatic.IsCompleted();
            });
        RunFrames(10);
        service.reset();
        Engine::Application::SetAdvertisingIdProvider(previousProvider);
        Core::ResetForTesting();
        Engine::Settings::Close();
        Engine::Paths::SetDataPath("");
        EngineFixture::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    // Writes the configuration document with `consent` as its "consent" node (none: no node).
    void WriteConfig(const std::optional<nlohmann::json>& consent,
                     nlohmann::json extra = nlohmann::json::object()) {
        nlohmann::json doc = std::move(extra);
        if (consent) doc["consent"] = *consent;
        auto path = std::filesystem::path(root) / "content/Resources/Core/config.json";
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << doc.dump(2);
        Core::ResetForTesting({});
    }
    // A new service, started; runs `frames` frames so the platform's answers come in.
    void Start(int frames = 2) {
        service = std::make_shared<ConsentService>();
        service->Initialize();
        RunFrames(frames);
    }

    // Runs frames until `done` holds; false when it still does not after `maxFrames`.
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 600) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            RunFrames(1);
        }
        return done();
    }

    int Count(Engine::LogLevel level, std::string_view needle) const {
        return static_cast<int>(log.Count(level, needle));
    }
    // The event-log records of one type, in order.
    std::vector<nlohmann::json> Events(std::string_view type) const {
        Engine::EventLog::Flush();
        std::vector<nlohmann::json> out;
        for (const auto& line : BillowTest::ReadLines(root + "/events.jsonl")) {
            auto record = nlohmann::json::parse(line, nullptr, false);
            if (record.is_object() && record.value("type", "") == type) out.push_back(record);
        }
        return out;
    }

    std::string root;
    AdvertisingIdPlatform platform;
    std::shared_ptr<ConsentService> service;
    BillowTest::LogCapture log{BillowTest::LogCapture::kQuiet};

private:
    Engine::Application::AdvertisingIdProvider previousProvider;
};

}  // namespace PrivacyTest
