// Asset bundles: the file format's checks, and loading into and out of the asset database.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/core/MainThreadQueue.h"
#include "engine/data/AssetBundle.h"
#include "engine/data/AssetDatabase.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"

using Engine::AssetBundle;
using Engine::AssetDatabase;

namespace {

// Gives the bytes of a real PNG, 3 by 2 pixels, by way of a temporary file. The width of 3 is
// checked again once the texture has come back out of a bundle.
std::string Png() {
    Engine::Texture t(3, 2, Engine::Color(1, 0, 0, 1));
    std::string path = testing::TempDir() + "/bundle-test.png";
    t.WritePng(path);
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A failed write is recorded as a test failure but does not stop the caller, which then gets
// whatever was written to the string.
std::string Make(const std::string& name, const std::vector<AssetBundle::File>& files) {
    std::string out, error;
    EXPECT_TRUE(AssetBundle::Write(name, files, out, error)) << error;
    return out;
}

// A bundle whose index is replaced by `index` (the data region kept).
std::string WithIndex(const std::string& bundle, const std::string& index) {
    // The given bundle must be valid itself, since its parsed index tells where the data region
    // begins.
    AssetBundle::Index parsed;
    std::string error;
    EXPECT_TRUE(AssetBundle::ReadIndex(bundle, parsed, error)) << error;
    std::string out(AssetBundle::kMagic);
    // The index length follows the magic as four bytes, lowest first: a length of 300 is stored as
    // 2c 01 00 00.
    for (int i = 0; i < 4; ++i) out += static_cast<char>((index.size() >> (8 * i)) & 0xff);
    return out + index + bundle.substr(parsed.dataStart);
}

// The texture path names the other file of the test bundle, so loading the material also has to
// find its texture there.
const std::string kMaterial =
    R"({"colors": {"_BaseColor": "#336699"}, "textures": {"_BaseMap": "remote/skin.png"}})";

class AssetBundleTest : public ::testing::Test {
protected:
    // Bundles, assets and the queue are static state that outlives a test, so each is cleared
    // here.
    void TearDown() override {
        AssetBundle::UnloadAllAssetBundles(true);
        AssetDatabase::Reset();
        Engine::MainThreadQueue::Reset();
    }
    // Must stay above the bundle member: members are initialised in the order of declaration, and
    // the bundle is made from these bytes.
    std::string png = Png();
    std::string bundle =
        Make("skins", {{"remote/skin.material.json", kMaterial}, {"remote/skin.png", png}});
};

TEST_F(AssetBundleTest, DamagedFilesAreRefusedWhole) {
    AssetBundle::Index index;
    std::string error;
    ASSERT_TRUE(AssetBundle::ReadIndex(bundle, index, error)) << error;
    const auto& e = index.entries;
    // Starts from the true values of entry i and replaces just the given keys, so that a case
    // differs from a good bundle in one respect and is refused for that reason.
    auto entry = [&](size_t i, nlohmann::json change = nlohmann::json::object()) {
        nlohmann::json j = {{"path", e[i].path},
                            {"offset", e[i].offset},
                            {"size", e[i].size},
                            {"sha256", e[i].sha256}};
        j.update(change);
        return j;
    };
    auto indexWith = [&](nlohmann::json entries) {
        return nlohmann::json{{"name", "skins"}, {"entries", entries}}.dump();
    };
    std::string flipped = bundle;
    // The last byte belongs to the data region, so the index still reads well and only the digest
    // can show the change.
    flipped.back() ^= 1;
    // Each case pairs the damaged bytes with a part of the expected message. Cutting at 14 bytes
    // leaves the 8-byte magic, the 4 length bytes and 2 bytes of an index that claims to be
    // longer. Moving entry 1 by one byte is enough to push its end past the end of the file.
    const std::pair<std::string, std::string> cases[] = {
        {"", "no bundle header"},
        {"BLWBNDL0" + bundle.substr(8), "no bundle header"},
        {bundle.substr(0, 14), "longer than the file"},
        {WithIndex(bundle, "{\"name\": \"skins\", \"entr"), "not a JSON object"},
        {WithIndex(bundle, R"({"entries": []})"), "has no name"},
        {WithIndex(bundle, R"({"name": "skins", "entries": {}})"), "no list of entries"},
        {WithIndex(bundle, indexWith({entry(0, {{"offset", -1}})})), "needs"},
        {WithIndex(bundle, indexWith({entry(0, {{"size", 1ull << 40}})})), "outside the file"},
        {WithIndex(bundle, indexWith({entry(1, {{"offset", e[1].offset + 1}})})),
         "outside the file"},
        {WithIndex(bundle, indexWith({entry(0, {{"path", "../escape.material.json"}})})), ".."},
        {WithIndex(bundle, indexWith({entry(0, {{"path", "/abs.material.json"}})})), "relative"},
        {WithIndex(bundle, indexWith({entry(0, {{"path", "a//b.material.json"}})})), "plain form"},
        {WithIndex(bundle, indexWith({entry(0, {{"path", "fonts/x.ttf"}})})), "cannot hold"},
        {WithIndex(bundle, indexWith({entry(0, {{"path", "notes.txt"}})})), "cannot hold"},
        {WithIndex(bundle, indexWith({entry(0), entry(0)})), "listed twice"},
        {flipped, "does not match its digest"},
    };
    // The cases are complete strings by now, so reading into the same index, which the helpers
    // above refer to, cannot change them.
    for (const auto& [bytes, why] : cases) {
        SCOPED_TRACE(why);
        // Without this a message left from the case before could satisfy the search below.
        error.clear();
        EXPECT_FALSE(AssetBundle::ReadIndex(bytes, index, error));
        EXPECT_NE(error.find(why), std::string::npos) << error;
        EXPECT_EQ(AssetBundle::LoadFromMemory(bytes), nullptr);
    }
    EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
}

TEST_F(AssetBundleTest, LoadedContentResolvesInsideTheBundleUntilUnloaded) {
    std::string error;
    auto loaded = AssetBundle::LoadFromMemory(bundle, &error);
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(AssetBundle::FindLoaded("skins"), loaded);
    EXPECT_EQ(loaded->GetAllAssetNames(),
              (std::vector<std::string>{"remote/skin.material.json", "remote/skin.png"}));
    auto material = loaded->LoadAsset<Engine::Material>("remote/skin.material.json");
    ASSERT_TRUE(material);
    ASSERT_TRUE(material->GetTexture("_BaseMap"));
    EXPECT_EQ(material->GetTexture("_BaseMap")->width(), 3);
    EXPECT_FALSE(material->GetTexture("_BaseMap")->isPlaceholder());

    // The same name, or the same paths under another name, cannot be loaded beside it.
    EXPECT_EQ(AssetBundle::LoadFromMemory(bundle, &error), nullptr);
    EXPECT_NE(error.find("loaded already"), std::string::npos) << error;
    // A new name does not help while one of the paths is taken: both names and paths must be
    // unique among loaded bundles.
    EXPECT_EQ(AssetBundle::LoadFromMemory(Make("other", {{"remote/skin.png", png}}), &error),
              nullptr);
    EXPECT_NE(error.find("held by the loaded bundle 'skins'"), std::string::npos) << error;

    loaded->Unload(true);
    EXPECT_FALSE(AssetDatabase::Exists("remote/skin.material.json"));
    EXPECT_EQ(AssetDatabase::FindLoaded("remote/skin.png"), nullptr);
    // The handle outlives the unload but no longer gives out assets.
    EXPECT_EQ(loaded->LoadAsset("remote/skin.png"), nullptr);
    // Loading the same bytes again shows that the unload released the name and the paths.
    EXPECT_TRUE(AssetBundle::LoadFromMemory(bundle, &error)) << error;
}

TEST_F(AssetBundleTest, ReadsFilesOnAWorkerAndMountsOnTheMainThread) {
    // Must come before the loads, so that this thread is the one whose Drain finishes them.
    Engine::MainThreadQueue::BindMainThread();
    const std::string path = testing::TempDir() + "/skins.bundle";
    std::ofstream(path, std::ios::binary) << bundle;
    auto good = AssetBundle::LoadFromFileAsync(path);
    auto missing = AssetBundle::LoadFromFileAsync(path + ".missing");
    // The loads finish only if the queue is drained while waiting. The limit of 5000 rounds, at
    // least a millisecond each, turns a hang into a failure.
    for (int i = 0; i < 5000 && !(good->IsDone() && missing->IsDone()); ++i) {
        Engine::MainThreadQueue::Drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(good->bundle()) << good->error();
    EXPECT_EQ(good->Progress(), 1.0f);
    EXPECT_EQ(missing->bundle(), nullptr);
    EXPECT_NE(missing->error().find("cannot open"), std::string::npos) << missing->error();
}

}  // namespace
