/*
 * Isolates each advert test and lets it drive both sides of ADManager. SetUp puts the settings,
 * facade and sources in place before a test calls MakeManager, and TearDown resets the manager and
 * closes the files before the folder is removed. In between, a test sets flags on the facade, runs
 * frames and fires outcomes, then checks the facade's counts or the records that LogRecords reads
 * back.
 */
#pragma once
// What the advert pacing tests share: a fresh engine and data folder per test, a scripted
// advert facade (readiness set by the test, calls counted, outcomes fired by the test), the
// game's level and version set by the test, and the event log in a temporary file.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ads/ADManager.h"
#include "ads/IAdvertFacade.h"
#include "engine/audio/Audio.h"
#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/io/Paths.h"
#include "engine/io/Settings.h"
#include "platform/AnalyticsSdk.h"
#include "support/EngineFixture.h"
#include "support/Process.h"

namespace AdsTest {

class FakeFacade final : public Game::IAdvertFacade {
public:
    // Adverts start ready with no video on show, so a test changes only what it is about. The
    // placement passed to the readiness calls is ignored.
    bool interstitialReady = true;
    bool rewardedReady = true;
    bool rewardedShowing = false;
    bool bannerReady = true;
    bool fetched = false;
    std::map<std::string, std::string> remote;

    int starts = 0, interstitialShows = 0, rewardedShows = 0, bannerShows = 0, bannerHides = 0;
    // Interstitial and rewarded calls share this list, in call order.
    std::vector<std::string> placements;

    Engine::Event<> click, close, fail, success, videoFail, cancel, bannerDisplay, fetchedEvent;

    void Start() override { ++starts; }
    bool IsInterstitialReady(const std::string&) override { return interstitialReady; }
    void ShowInterstitial(const std::string& p) override {
        ++interstitialShows;
        placements.push_back(p);
    }
    bool IsRewardedReady(const std::string&) override { return rewardedReady; }
    void ShowRewarded(const std::string& p) override {
        ++rewardedShows;
        // Stays set until EndVideo; invoking an outcome event directly would leave the video on
        // show.
        rewardedShowing = true;
        placements.push_back(p);
    }
    bool IsRewardedShowed() override { return rewardedShowing; }
    void ShowBanner() override { ++bannerShows; }
    void HideBanner() override { ++bannerHides; }
    bool BannerMechanismReady() override { return bannerReady; }

    Engine::Event<>& InterstitialClick() override { return click; }
    Engine::Event<>& InterstitialClose() override { return close; }
    Engine::Event<>& InterstitialFail() override { return fail; }
    Engine::Event<>& VideoSuccess() override { return success; }
    Engine::Event<>& VideoFail() override { return videoFail; }
    Engine::Event<>& VideoCancel() override { return cancel; }
    Engine::Event<>& BannerDisplay() override { return bannerDisplay; }

    std::string RemoteValue(std::string_view key) override {
        auto it = remote.find(std::string(key));
        // A missing key reads as an empty string, the same as a key delivered empty.
        return it == remote.end() ? std::string() : it->second;
    }
    bool RemoteConfigFetched() override { return fetched; }
    Engine::Event<>& RemoteConfigFetchedSuccessfully() override { return fetchedEvent; }

    // A fetch arriving: the values are in and the event fires.
    void Deliver(std::map<std::string, std::string> values) {
        // The new map replaces the old one whole, and is in place before the event so that
        // handlers can read it.
        remote = std::move(values);
        fetched = true;
        fetchedEvent.Invoke();
    }
    void EndVideo(Engine::Event<>& outcome) {
        // Cleared first, so a handler that asks IsRewardedShowed during the outcome sees the video
        // ended.
        rewardedShowing = false;
        outcome.Invoke();
    }
};

class AdsFixture : public BillowTest::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        root = BillowTest::MakeTempDir("billow-ads-");
        // Closed before the path changes, so that settings left open from an earlier folder are
        // not carried into this one.
        Engine::Settings::Close();
        Engine::Paths::SetPersistentDataPath(root);
        Game::ADManager::ResetForTesting();
        Game::ADManager::SetFacade(&facade);
        // The member is read at each call, so a test can change the level halfway; the version
        // below works the same way.
        Game::ADManager::SetLevelSource([this] { return level; });
        Game::ADManager::SetVersionSource([this] { return version; });
        Platform::AnalyticsSdk::ResetForTesting();
        Platform::AnalyticsSdk::Initialize();
        eventLog = root + "/events.jsonl";
        Engine::EventLog::Open(eventLog);
    }
    void TearDown() override {
        Game::ADManager::ResetForTesting();
        Engine::EventLog::Close();
        EngineFixture::TearDown();
        Engine::Time::SetTimeScale(1.0f);
        Engine::Settings::Close();
        std::error_code ignored;
        // The settings and the log are closed by now. With an error code, a failed removal is
        // ignored instead of throwing out of the teardown.
        std::filesystem::remove_all(root, ignored);
    }

    // The manager as the loader makes it, through its first frame.
    Game::ADManager* MakeManager() {
        auto* go = Engine::GameObject::Create("AD Manager");
        auto* m = go->AddComponent<Game::ADManager>();
        RunFrames(1);
        return m;
    }

    std::vector<nlohmann::json> LogRecords(const std::string& type) {
        Engine::EventLog::Flush();
        std::vector<nlohmann::json> out;
        for (const auto& line : BillowTest::ReadLines(eventLog)) {
            // With exceptions off, a broken line parses to a discarded value, which is no object
            // and is skipped. A record without a type counts as having an empty one.
            auto j = nlohmann::json::parse(line, nullptr, false);
            if (j.is_object() && j.value("type", "") == type) out.push_back(j);
        }
        return out;
    }

    // ADManager gets a pointer to this member. Each test has its own fixture object, so the counts
    // start at zero.
    FakeFacade facade;
    int level = 1;
    std::string version = "1.4.0";
    std::string root;
    std::string eventLog;
};

}  // namespace AdsTest
