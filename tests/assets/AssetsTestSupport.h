#pragma once
// Helpers of the assets tests: a data folder of the test's own with a configuration document,
// the engine loop stepped by a manual clock (downloads still move in real time), a small file
// server on loopback, and images and bundles to serve.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "assets/AssetsService.h"
#include "engine/core/Clock.h"
#include "engine/core/EngineLoop.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/data/AssetBundle.h"
#include "engine/io/LoopbackServer.h"
#include "engine/io/WebRequest.h"
#include "engine/render/Texture.h"
#include "foundation/FoundationSupport.h"
#include "foundation/utility/ThreadUtility.h"
#include "platform/ServiceEndpoints.h"

namespace AssetsTest {

// A PNG of the given size, as bytes.
inline std::string PngBytes(int width, int height, const std::string& scratchFolder) {
    Engine::Texture texture(width, height, Engine::Color(0.2f, 0.4f, 0.6f, 1.0f));
    const std::string path = scratchFolder + "/scratch.png";
    texture.WritePng(path);
    std::string bytes = FoundationTest::ReadFile(path);
    std::filesystem::remove(path);
    return bytes;
}

// A bundle holding one material and the image it uses.
inline std::string BundleBytes(const std::string& name, const std::string& png) {
    std::string out, error;
    const std::string material =
        R"({"colors": {"_BaseColor": "#FF8FB1"}, "textures": {"_BaseMap": "remote/)" + name +
        R"(.png"}})";
    Engine::AssetBundle::Write(
        name, {{"remote/" + name + ".material.json", material}, {"remote/" + name + ".png", png}},
        out, error);
    return out;
}

// Files by path, answered with their content type; counts what was asked for.
class FileServer {
public:
    struct File {
        std::string body;
        std::string contentType = "application/octet-stream";
    };
    FileServer() {
        server_.server().Get(R"(/files/(.+))",
                             [this](const httplib::Request& req, httplib::Response& res) {
                                 const std::string path = req.matches[1];
                                 File file;
                                 {
                                     std::lock_guard lock(mutex_);
                                     ++hits_[path];
                                     auto it = files_.find(path);
                                     if (it == files_.end()) {
                                         res.status = 404;
                                         return;
                                     }
                                     file = it->second;
                                 }
                                 while (hold_ && !server_.stopping())
                                     std::this_thread::sleep_for(std::chrono::milliseconds(2));
                                 res.set_content(file.body, file.contentType);
                             });
        server_.server().Get(R"(/status/(\d+))",
                             [](const httplib::Request& req, httplib::Response& res) {
                                 res.status = std::stoi(req.matches[1]);
                                 res.set_content("status body", "text/plain");
                             });
        server_.server().Get("/redirect", [this](const httplib::Request&, httplib::Response& res) {
            res.status = 302;
            res.set_header("Location", server_.url("/files/redirected.png"));
        });
        server_.Start();
    }
    void Put(const std::string& path, std::string body,
             std::string contentType = "application/octet-stream") {
        std::lock_guard lock(mutex_);
        files_[path] = File{std::move(body), std::move(contentType)};
    }
    int Hits(const std::string& path) {
        std::lock_guard lock(mutex_);
        return hits_[path];
    }
    // Answers of /files/ wait while set (or until the server stops).
    void Hold(bool hold) { hold_ = hold; }
    std::string Url(const std::string& path) const { return server_.url(path); }
    std::string FileUrl(const std::string& path) const { return server_.url("/files/" + path); }

private:
    std::mutex mutex_;
    std::map<std::string, File> files_;
    std::map<std::string, int> hits_;
    std::atomic<bool> hold_{false};
    // Last, so that it stops (and its handlers end) before what they use is destroyed.
    BillowTest::LoopbackServer server_;
};

// A fresh data folder and engine loop per test, and the assets service started on the
// configuration the test writes.
class AssetsFixture : public FoundationTest::CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        Engine::EngineLoop::Reset();
        Engine::EngineLoop::SetClock(&clock);
        Engine::EngineLoop::SetFixedFrameTime(1.0 / 60.0);
        Engine::MainThreadQueue::BindMainThread();
        Talvane::Utility::ThreadUtility::SetMainThreadId();
    }
    void TearDown() override {
        if (service && service->IsInitialized()) service->Deinitialize();
        service.reset();
        Engine::WebRequest::Shutdown();
        Platform::ServiceEndpoints::Reset();
        Engine::AssetBundle::UnloadAllAssetBundles(true);
        Engine::EngineLoop::Reset();
        Engine::EngineLoop::SetClock(nullptr);
        Engine::EngineLoop::SetFixedFrameTime(0.0);
        CoreFixture::TearDown();
    }

    // The "CoreAssets" node (and the rest of a minimal document).
    void WriteAssetsConfig(const nlohmann::json& coreAssets) {
        WriteConfig(nlohmann::json{{"CoreAssets", coreAssets}}.dump());
    }
    Talvane::Assets::AssetsService& StartService() {
        Core::LoadLocalConfig();
        service = std::make_shared<Talvane::Assets::AssetsService>();
        service->Initialize();
        return *service;
    }
    Talvane::Assets::IAssetsService& assets() { return *service; }

    // Runs frames until `done` holds; false when it still does not after a generous wait
    // (a hang guard, not a time limit the code must meet).
    bool PumpUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Engine::EngineLoop::RunFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Runs `n` more frames (to see that nothing further happens).
    void RunFrames(int n) {
        for (int i = 0; i < n; ++i) Engine::EngineLoop::RunFrame();
    }
    std::string DataFile(const std::string& relative) const { return root + "/data/" + relative; }
    bool DataFileExists(const std::string& relative) const {
        return std::filesystem::exists(DataFile(relative));
    }
    // Every file below the data folder's cache folders, relative to the data folder.
    std::vector<std::string> CacheFiles() const {
        std::vector<std::string> out;
        for (const char* folder : {"AssetBundles", "Temp"}) {
            std::error_code ec;
            const std::string dir = root + "/data/" + folder;
            if (!std::filesystem::exists(dir)) continue;
            // The web worker may remove a temporary file while this looks.
            for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
                 !ec && it != std::filesystem::end(it); it.increment(ec))
                if (it->is_regular_file(ec))
                    out.push_back(it->path().lexically_relative(root + "/data").string());
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    Engine::ManualClock clock;
    std::shared_ptr<Talvane::Assets::AssetsService> service;
    FoundationTest::ConsoleLines console;
};

}  // namespace AssetsTest
