/*
 * Checks how Core loads its configuration document, from broken or absent text to the document
 * shipped with the application. A test writes files and settings first, then calls Bootstrap or
 * LoadLocalConfig, and afterwards reads the property tree, the log and the settings. A stored
 * patch is tied to one document by an MD5 digest kept in the settings, and the patch tests vary
 * that digest and the patch text. Core is shared by the whole process, so the fixture resets it
 * before each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "FoundationSupport.h"
#include "engine/io/Settings.h"
#include "foundation/config/DiagnosticsConfig.h"
#include "foundation/config/ServicesFacadeConfig.h"
#include "foundation/core/Core.h"
#include "foundation/host/IActivityService.h"
#include "foundation/host/IEngineLoopHostService.h"
#include "foundation/host/IInputService.h"
#include "foundation/logger/Log.h"
#include "foundation/loggerconfig/ILoggerConfiguratorService.h"
#include "foundation/utility/CryptographyUtility.h"

using Engine::LogLevel;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

class CoreConfig : public FoundationTest::CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        // Without this a test could see the configuration that an earlier test had loaded.
        Core::ResetForTesting();
    }
    FoundationTest::ConsoleLines log;
};

// Nested far deeper than any document (a few hundred kilobytes): the JSON library's copies and
// merges recurse once per level and would overflow the stack.
const std::string kDeepValue = std::string(100000, '[') + std::string(100000, ']');
// The patch table keeps only a pointer into this string, so it has to live at namespace scope. It
// must also stand below kDeepValue, because globals in one source file are initialised from top to
// bottom.
const std::string kDeepPatch = R"({"b": )" + kDeepValue + "}";

TEST_F(CoreConfig, ADocumentThatIsNotJsonStopsStartUpWithItsMessage) {
    const std::string deep = R"({"servicesFacade": )" + kDeepValue + "}";
    // The texts are an unclosed object, nothing, plain words, valid JSON whose top level is an
    // array, and an object nested 100000 levels deep. All of them must end in the same message.
    for (std::string_view text : {std::string_view("{\"servicesFacade\": {"), std::string_view(""),
                                  std::string_view("not json at all"), std::string_view("[1, 2]"),
                                  std::string_view(deep)}) {
        // The deep document has over 200000 characters, so the trace shows just the first 40.
        SCOPED_TRACE(text.substr(0, 40));
        Core::ResetForTesting();
        // The error is expected exactly once per document, so lines from the previous pass must
        // go.
        log.Clear();
        WriteConfig(text);
        std::string error;
        EXPECT_FALSE(Core::Bootstrap(&error));
        EXPECT_EQ(error, "Corrupted config file. Check config.json.");
        EXPECT_EQ(log.Count(LogLevel::Error, "Corrupted config file. Check config.json."), 1u);
        EXPECT_FALSE(Core::IsInitialized());
        EXPECT_FALSE(Core::IsInitializing());
        EXPECT_EQ(Core::GetService<Talvane::IEngineLoopHostService>(), nullptr);
        // After a failed load the configuration can still be queried and holds nothing of the
        // broken text.
        EXPECT_TRUE(Core::Config().PropertyTree().empty());
    }
}

TEST_F(CoreConfig, AMissingDocumentWarnsAndEveryNodeKeepsItsDefaults) {
    // An absent document is not an error, unlike a corrupt one: Bootstrap succeeds but starts no
    // services.
    EXPECT_TRUE(Core::Bootstrap());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Local config not found"));
    EXPECT_FALSE(Core::IsInitialized());  // "initializeCoreAutomatically" defaults to false
    auto facade = Core::Config().GetDeserializedPropertyTree<Talvane::ServicesFacadeConfig>(
        Talvane::ServicesFacadeConfig::ConfigKey);
    EXPECT_FALSE(facade->initializeCoreAutomatically);
    EXPECT_TRUE(
        log.Contains(LogLevel::Info,
                     "Could not find property tree data under servicesFacade. Defaulting values!"));
}

TEST_F(CoreConfig, StartUpReadsTheDocumentAgainWhenItWasReadBeforeTheFoldersWereSet) {
    Talvane::Log::IsCreated();
    Core::Config();  // read early, from a folder without a document
    ASSERT_TRUE(log.Contains(LogLevel::Warning, "Local config not found"));
    // Written only after the first read, so Core can start automatically below only if Bootstrap
    // reads the file again.
    WriteConfig(R"({"servicesFacade": {"initializeCoreAutomatically": true}})");
    EXPECT_TRUE(Core::Bootstrap());
    EXPECT_TRUE(Core::IsInitialized());
}

TEST_F(CoreConfig, AFieldOfTheWrongTypeGivesTheNodesDefaultsWithTheError) {
    WriteConfig(R"({"diagnostics": {"throwExceptions": "yes"}})");
    auto node = Core::Config().GetDeserializedPropertyTree<Talvane::DiagnosticsConfig>(
        Talvane::DiagnosticsConfig::ConfigKey);
    EXPECT_FALSE(node->throwExceptions);
    EXPECT_TRUE(
        log.Contains(LogLevel::Error, "Error while deserializing config for key diagnostics:"));
}

struct PatchCase {
    const char* name;
    const char* patch;  // text of lastPatch.json
    bool hashMatches;   // "Core_PatchedConfigHash" holds the document's digest
    // The whole property tree after loading, with the patch applied or ignored.
    json expected;
    // Whether lastPatch.json is still on disk after the load.
    bool patchKept;
    // Whether a warning that mentions lastPatch.json is expected.
    bool warned;
};
// GoogleTest finds this by argument-dependent lookup. Without it a failure would print the
// struct's raw bytes.
void PrintTo(const PatchCase& c, std::ostream* os) {
    *os << c.name;
}

class CorePatch : public CoreConfig, public ::testing::WithParamInterface<PatchCase> {};

TEST_P(CorePatch, APatchAppliesOnlyToTheDocumentItWasMadeFor) {
    const PatchCase& c = GetParam();
    // Holds an object, a number and an array, so the merge case can exercise each rule of the
    // patch format.
    const std::string document = R"({"a": {"x": 1, "y": 2}, "b": 1, "c": [1, 2]})";
    WriteConfig(document);
    // The digest covers the exact text, so even a change of white space would make it a different
    // document.
    std::string digest = Talvane::Utility::CryptographyUtility::MD5(document);
    Engine::Settings::SetString("Core_PatchedConfigHash", c.hashMatches ? digest : "stale");
    Engine::Settings::SetString("Core_LastPatchId", "17");
    FoundationTest::WriteFile(PersistentFile("lastPatch.json"), c.patch);
    // Only the presence of this file is checked later, so an empty object is enough.
    FoundationTest::WriteFile(PersistentFile("lastCounterPatch.json"), "{}");

    Core::LoadLocalConfig();
    EXPECT_EQ(Core::Config().PropertyTree(), c.expected);
    EXPECT_EQ(fs::exists(PersistentFile("lastPatch.json")), c.patchKept);
    // The counter patch and both settings follow the digest, not the fate of the patch. With a
    // matching digest and a patch that is not JSON, lastPatch.json is deleted while these three
    // stay.
    EXPECT_EQ(fs::exists(PersistentFile("lastCounterPatch.json")), c.hashMatches);
    EXPECT_EQ(Engine::Settings::HasKey("Core_PatchedConfigHash"), c.hashMatches);
    EXPECT_EQ(Engine::Settings::HasKey("Core_LastPatchId"), c.hashMatches);
    // A patch made for another document is dropped without a warning. Only a patch that cannot be
    // used is reported.
    EXPECT_EQ(log.Contains(LogLevel::Warning, "lastPatch.json"), c.warned);
}

// The lambda turns each case name into a test name suffix, so the names must be unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, CorePatch,
    ::testing::Values(
        // RFC 7386: objects merge, null removes, anything else replaces.
        PatchCase{"MergedWhenMadeForThisDocument",
                  R"({"a": {"y": null, "z": 3}, "b": {"n": 1}, "c": [9], "d": "new"})", true,
                  json::parse(R"({"a": {"x": 1, "z": 3}, "b": {"n": 1}, "c": [9], "d": "new"})"),
                  true, false},
        PatchCase{"DroppedWithItsSettingsWhenMadeForAnother", R"({"b": 2})", false,
                  json::parse(R"({"a": {"x": 1, "y": 2}, "b": 1, "c": [1, 2]})"), false, false},
        PatchCase{"NotJsonIgnoredAndDeleted", R"({"b": )", true,
                  json::parse(R"({"a": {"x": 1, "y": 2}, "b": 1, "c": [1, 2]})"), false, true},
        // At the top a patch must be an object: anything else would replace the whole document.
        PatchCase{"NotAnObjectIgnoredAndDeleted", R"([1, 2])", true,
                  json::parse(R"({"a": {"x": 1, "y": 2}, "b": 1, "c": [1, 2]})"), false, true},
        PatchCase{"NestedTooDeepIgnoredAndDeleted", kDeepPatch.c_str(), true,
                  json::parse(R"({"a": {"x": 1, "y": 2}, "b": 1, "c": [1, 2]})"), false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CoreConfig, APatchToTheLoggerNodeReachesTheLiveLogger) {
    const std::string document = R"({"logger": {"releaseBuildFilterSettings": {"typeFilter": 7}}})";
    WriteConfig(document);
    Core::LoadLocalConfig();
    // Called between the two loads, so the logger is already live when the patched filter arrives.
    Talvane::Log::IsCreated();
    ASSERT_TRUE(Talvane::Log::CanDisplayLog(Talvane::Log::Severity::Info));
    // The digest must be that of the document written above, or the second load would drop the
    // patch.
    Engine::Settings::SetString("Core_PatchedConfigHash",
                                Talvane::Utility::CryptographyUtility::MD5(document));
    FoundationTest::WriteFile(PersistentFile("lastPatch.json"),
                              R"({"logger": {"releaseBuildFilterSettings": {"typeFilter": 4}}})");
    // The reload changes the filter from 7 to 4. Info was displayed before and is not now, while
    // Error still is.
    Core::LoadLocalConfig();
    EXPECT_FALSE(Talvane::Log::CanDisplayLog(Talvane::Log::Severity::Info));
    EXPECT_FALSE(Talvane::Log::CanDisplayLog(Talvane::Log::Severity::Warning));
    EXPECT_TRUE(Talvane::Log::CanDisplayLog(Talvane::Log::Severity::Error));
}

// The shipped document, read the way the application reads it.
class ShippedConfig : public CoreConfig {
protected:
    void SetUp() override {
        CoreConfig::SetUp();
        // Set after the base SetUp, so this path is the one in force when a test loads.
        Engine::Paths::SetDataPath(std::string(BILLOW_SOURCE_DIR "/content"));
    }
};

TEST_F(ShippedConfig, StartsTheSystemsServicesAndMatchesItsBuildDigest) {
    std::string error;
    ASSERT_TRUE(Core::Bootstrap(&error)) << error;
    EXPECT_TRUE(Core::IsInitialized());
    EXPECT_TRUE(Core::IsConfigHashValid());
    EXPECT_NE(Core::EngineLoopHost(), nullptr);
    EXPECT_NE(Core::Activity(), nullptr);
    EXPECT_NE(Core::Input(), nullptr);
    EXPECT_NE(Core::LoggerConfigurator(), nullptr);
    EXPECT_EQ(Core::Slot("Localization"), nullptr);
    EXPECT_FALSE(log.Contains(LogLevel::Error, ""));
    EXPECT_FALSE(log.Contains(LogLevel::Warning, ""));
}

TEST_F(ShippedConfig, TheStreamingAssetsCopyIsThePackedDocument) {
    fs::path content = fs::path(BILLOW_SOURCE_DIR) / "content";
    // Parsed values are compared, so the two files may differ in layout and in the order of keys.
    json packed = json::parse(FoundationTest::ReadFile(content / "Resources/Core/config.json"));
    json streaming =
        json::parse(FoundationTest::ReadFile(content / "StreamingAssets/Core/config.json"));
    EXPECT_EQ(packed, streaming);
    // Has to come before the load, which then reads the streaming copy.
    Core::SetReadConfigFromStreamingAssets(true);
    Core::LoadLocalConfig();
    EXPECT_EQ(Core::Config().PropertyTree(), streaming);
    EXPECT_TRUE(Core::IsConfigHashValid());  // only the packed copy is checked
}

TEST_F(CoreConfig, APackedDocumentChangedAfterTheBuildIsFlagged) {
    // Valid JSON, but not the text whose digest the build recorded, so the hash check must answer
    // false.
    WriteConfig(R"({"diagnostics": {}})");
    Core::LoadLocalConfig();
    EXPECT_FALSE(Core::IsConfigHashValid());
}

}  // namespace
