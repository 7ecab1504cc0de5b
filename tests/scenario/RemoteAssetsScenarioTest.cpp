// Remote assets in the running game: the shipped configuration's texture and bundle come from
// the backend into the game (the bundle's files into its asset database), and from the cache
// on the next run, with the backend gone.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/BackendFixture.h"
#include "support/Process.h"

namespace {
using nlohmann::json;

std::vector<json> AssetRecords(const std::string& eventLog) {
    std::vector<json> out;
    for (auto& line : BillowTest::ReadLines(eventLog)) {
        json record = json::parse(line);
        if (record["type"] == "asset_loaded") out.push_back(record);
    }
    return out;
}

TEST(RemoteAssetsScenario, ConfiguredTextureAndBundleReachTheGameThenComeFromTheCache) {
    BillowTest::BackendFixture backend;
    const std::string data = backend.folder() + "/game";
    for (bool online : {true, false}) {
        SCOPED_TRACE(online ? "from the backend" : "from the cache");
        backend.SetOffline(!online);
        const std::string log = backend.folder() + (online ? "/first.jsonl" : "/second.jsonl");
        // Real-time frames: 300 of them leave the loopback downloads seconds to arrive.
        auto r =
            BillowTest::RunProcess(BILLOW_EXE, {"--headless", "--frames", "300", "--data-dir", data,
                                                "--backend", backend.url(), "--event-log", log,
                                                "--load-asset", "Badge", "--load-asset", "Badges"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        auto records = AssetRecords(log);
        ASSERT_EQ(records.size(), 2u) << r.err;
        for (auto& record : records) {
            SCOPED_TRACE(record.dump());
            EXPECT_EQ(record["success"], true);
            if (record["kind"] == "texture") {
                EXPECT_EQ(record["resource"], "Badge");
                EXPECT_EQ(record["width"], 64);
            } else {
                EXPECT_EQ(record["resource"], "Badges");
                EXPECT_EQ(record["bundle"], "badges");
                EXPECT_EQ(record["assets"],
                          json({"remote/badges/badge.png", "remote/badges/Badge.material.json",
                                "remote/badges/Badge.prefab.json"}));
            }
        }
        EXPECT_NE(r.err.find(online ? "from remote server" : "from local cache"),
                  std::string::npos);
    }
    for (const char* file : {"Badge.png", "Badge.meta", "Badges", "Badges.meta"})
        EXPECT_TRUE(std::filesystem::exists(data + "/AssetBundles/" + file)) << file;
}

}  // namespace
