// The example bundle the backend serves is what its sources make, and it loads.

#include <gtest/gtest.h>

#include "AssetsTestSupport.h"
#include "engine/data/Prefab.h"
#include "support/Process.h"

namespace {

const std::string kExample = BILLOW_SOURCE_DIR "/tools/backend/example/assets/bundles";

TEST(ExampleBundle, MatchesItsSourcesAndLoadsIntoTheAssetDatabase) {
    // The script is given the bundle tool to run and, after --check, the stored bundle, so the
    // expectation below rests on its exit code alone.
    auto r = BillowTest::RunProcess("/bin/bash", {kExample + "/badges/make.sh", BILLOW_BUNDLE_EXE,
                                                  "--check", kExample + "/badges.bundle"});
    EXPECT_EQ(r.exitCode, 0) << r.err
                             << "\nrebuild it with tools/backend/example/assets/"
                                "bundles/badges/make.sh build/ci/bin/billow-bundle";
    std::string error;
    auto bundle = Engine::AssetBundle::LoadFromFile(kExample + "/badges.bundle", &error);
    // Stops on a failed load, since the next lines dereference the bundle. The check above is only
    // an EXPECT, so loading is still tried when the bundle is out of date.
    ASSERT_TRUE(bundle) << error;
    EXPECT_TRUE(bundle->LoadAsset<Engine::Prefab>("remote/badges/Badge.prefab.json"));
    bundle->Unload(true);
}

}  // namespace
