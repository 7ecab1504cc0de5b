#pragma once
// Helpers of the cross promotion tests: a fresh engine, data folder and configuration document
// per test, a service made by hand (not by the registry), and a downloader the test answers.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "crosspromo/AssetsDownloadManager.h"
#include "crosspromo/CrossPromoService.h"
#include "crosspromo/IAdUnitController.h"
#include "crosspromo/WaterfallEntry.h"
#include "engine/core/EventLog.h"
#include "engine/io/Application.h"
#include "engine/io/Paths.h"
#include "engine/io/Settings.h"
#include "foundation/core/Core.h"
#include "platform/DesktopActivity.h"
#include "support/EngineFixture.h"
#include "support/LogCapture.h"
#include "support/Process.h"

namespace CrossPromoTest {

using namespace Talvane::CrossPromo;

// A downloader whose downloads wait until the test finishes them.
struct ScriptedDownloads {
    struct Pending {
        std::string url;
        AssetsDownloadManager::Succeeded succeeded;
        AssetsDownloadManager::Failed failed;
    };
    std::vector<Pending> pending;
    std::vector<std::string> started;  // every address asked for, in order
    // Where a finished download is said to be; "/local/NAME" unless set.
    std::function<std::string(const std::string& url)> localPathFor;

    AssetsDownloadManager::Downloader Downloader() {
        return [this](const std::string& url, AssetsDownloadManager::Succeeded ok,
                      AssetsDownloadManager::Failed fail) {
            started.push_back(url);
            pending.push_back({url, std::move(ok), std::move(fail)});
            return true;
        };
    }
    bool IsPending(const std::string& url) const {
        for (const auto& p : pending)
            if (p.url == url) return true;
        return false;
    }
    // Finishes the download of `url` (which must be running); false when it is not.
    bool Finish(std::string url, bool success = true) {
        for (auto it = pending.begin(); it != pending.end(); ++it) {
            if (it->url != url) continue;
            Pending p = std::move(*it);
            pending.erase(it);
            if (success)
                p.succeeded(localPathFor ? localPathFor(url)
                                         : "/local/" + url.substr(url.rfind('/') + 1));
            else
                p.failed("refused");
            return true;
        }
        return false;
    }
    // Finishes every running download, also those started meanwhile.
    void FinishAll() {
        while (!pending.empty()) Finish(pending.front().url);
    }
};

// An advert with a host page and a video at addresses named after `id`.
inline WaterfallEntry Entry(const std::string& id, const std::string& placement = "default",
                            bool withHost = true) {
    WaterfallEntry e;
    e.internalId = "com.example." + id;
    e.targetPlacement = placement;
    if (withHost) e.hostAssetUrl = "http://cdn.test/" + id + ".html";
    e.contentAssetsUrl["video"] = "http://cdn.test/" + id + ".mp4";
    // Nobody listens there: the click's request fails at once.
    e.clickUrl = "http://127.0.0.1:1/" + id;
    e.displayName = id;
    e.creationId = id + "-1";
    e.mediaType = "video";
    return e;
}

class CrossPromoFixture : public BillowTest::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        root = BillowTest::MakeTempDir("billow-crosspromo-");
        Engine::Paths::SetDataPath(root + "/content");
        Engine::Paths::SetPersistentDataPath(root + "/data");
        Engine::Settings::Close();
        Platform::DesktopActivity::SetInstalledPackages({});
        Engine::EventLog::Open(root + "/events.jsonl");
        previousOpener = Engine::Application::SetURLHandler([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
    }
    void TearDown() override {
        if (service) service->Deinitialize();
        service.reset();
        RunFrames(2);
        Engine::Application::SetURLHandler(previousOpener);
        Engine::EventLog::Close();
        Platform::DesktopActivity::SetInstalledPackages({});
        Core::ResetForTesting();
        Engine::Settings::Close();
        Engine::Paths::SetDataPath("");
        EngineFixture::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    // The configuration document with `crossPromo` as its "CrossPromo" node (none: no node).
    void WriteConfig(const std::optional<nlohmann::json>& crossPromo) {
        nlohmann::json doc = nlohmann::json::object();
        if (crossPromo) doc["CrossPromo"] = *crossPromo;
        auto path = std::filesystem::path(root) / "content/Resources/Core/config.json";
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << doc.dump(2);
        Core::ResetForTesting({});
    }
    static nlohmann::json Node(
        const std::string& source = "Talvane.CrossPromo.EmptyWaterfallsSource",
        int interstitialsInAdvance = 1) {
        return {{"waterfallsSource", source},
                {"interstitialConfiguration",
                 {{"defaultPlacementIdentifier", "default"},
                  {"adsDownloadedInAdvance", interstitialsInAdvance}}}};
    }
    // A started service whose creatives come from `downloads`.
    void Start(nlohmann::json node = Node()) {
        WriteConfig(node);
        service = std::make_shared<CrossPromoService>();
        service->GetAssetsDownloadManager()->SetDownloader(downloads.Downloader());
        service->Initialize();
    }
    IAdUnitController& Controller(AdUnit unit) { return *service->GetAdUnitController(unit); }

    // Runs frames until `done` holds; false when it still does not after `maxFrames`. Each
    // frame gives the transfer thread a moment, so answers from loopback servers come in.
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 5000) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            RunFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    std::vector<nlohmann::json> Events(const std::string& type) const {
        Engine::EventLog::Flush();
        std::vector<nlohmann::json> found;
        std::ifstream in(root + "/events.jsonl");
        for (std::string line; std::getline(in, line);) {
            auto record = nlohmann::json::parse(line, nullptr, false);
            if (!record.is_discarded() && record.value("type", "") == type) found.push_back(record);
        }
        return found;
    }

    std::string root;
    // What was opened as a link, in order.
    std::vector<std::string> opened;
    Engine::Application::URLHandler previousOpener;
    ScriptedDownloads downloads;
    std::shared_ptr<CrossPromoService> service;
};

}  // namespace CrossPromoTest
