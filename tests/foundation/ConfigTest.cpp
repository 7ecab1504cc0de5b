/*
 * Checks how Config turns subtrees of a JSON document into typed nodes. A node is created on the
 * first request for its key, handed out again on later requests and reread in place by Update. Two
 * small node types with known defaults make it visible which values came from the document. Each
 * test builds its own Config from literal JSON, so no configuration passes from one test to the
 * next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Console.h"
#include "foundation/config/Config.h"
#include "foundation/config/ServicesFacadeConfig.h"
#include "support/LogCapture.h"

using Talvane::Config::Config;

namespace {
struct Inner {
    std::string url = "https://default";
    int retries = 2;
    NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(Inner, url, retries)
};

class SampleNode : public Talvane::Config::ConfigNode {
public:
    std::string name = "unnamed";
    int32_t count = 3;
    bool enabled = true;
    Inner inner;
    std::vector<std::string> tags;
    // Left out of the field list below, so a document cannot set it.
    int validations = 0;

    std::string Key() const override { return "sample"; }
    // Answering false does not discard the node: the first test still finds the values it read.
    bool Validate() override {
        ++validations;
        return false;
    }
    TALVANE_CONFIG_NODE_FIELDS(SampleNode, name, count, enabled, inner, tags)
};

class OtherNode : public Talvane::Config::ConfigNode {
public:
    int32_t value = 1;
    std::string Key() const override { return "other"; }
    TALVANE_CONFIG_NODE_FIELDS(OtherNode, value)
};

}  // namespace

TEST(Config, FieldsReadByNameMissingKeepDefaults) {
    Config config(nlohmann::json::parse(R"({"sample": {"name": "x", "inner": {"retries": 9}}})"));
    auto node = config.GetDeserializedPropertyTree<SampleNode>("sample");
    EXPECT_EQ(node->name, "x");
    EXPECT_EQ(node->count, 3);
    EXPECT_TRUE(node->enabled);
    EXPECT_EQ(node->inner.url, "https://default");
    EXPECT_EQ(node->inner.retries, 9);
    EXPECT_EQ(node->validations, 1);
    EXPECT_EQ(config.GetDeserializedPropertyTree<SampleNode>("sample"), node);  // same object
}

TEST(Config, BadNodesGiveDefaultsWithTheirLogLines) {
    // Both numeric extremes fall outside a 32-bit integer, whose lowest value is -2147483648, so
    // -3e9 is too small and 1e30 too large.
    struct Case {
        const char* document;
        Engine::LogLevel level;
        const char* line;
    } cases[] = {
        {R"({})", Engine::LogLevel::Info,
         "Could not find property tree data under sample. Defaulting values!"},
        {R"({"sample": {"count": "three", "name": "kept?"}})", Engine::LogLevel::Error,
         "Error while deserializing config for key sample:\n"},
        {R"({"sample": {"inner": {"retries": []}}})", Engine::LogLevel::Error,
         "Error while deserializing config for key sample:\n"},
        {R"({"sample": 12})", Engine::LogLevel::Error,
         "Error while deserializing config for key sample:\n"},
        // Beyond an integer field's range (a plain cast in the JSON library would be undefined).
        {R"({"sample": {"count": 1e30, "name": "kept?"}})", Engine::LogLevel::Error,
         "a number does not fit the integer field"},
        {R"({"sample": {"inner": {"retries": -3e9}}})", Engine::LogLevel::Error,
         "a number does not fit the integer field"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        // Made anew for each case and before the lookup, so the count of one covers this document
        // alone.
        BillowTest::LogCapture lines(BillowTest::LogCapture::kQuiet);
        Config config(nlohmann::json::parse(c.document));
        // In the "kept?" cases name is listed before count. Filling the live node field by field
        // would leave the new name behind once count failed.
        auto node = config.GetDeserializedPropertyTree<SampleNode>("sample");
        EXPECT_EQ(lines.Count(c.level, c.line), 1u);
        // Nothing of a node that failed half-way is kept.
        EXPECT_EQ(node->name, "unnamed");
        EXPECT_EQ(node->count, 3);
        EXPECT_EQ(node->inner.retries, 2);
    }
}

TEST(Config, PathsAndPropertiesAndIncompatibleTypes) {
    BillowTest::LogCapture lines(BillowTest::LogCapture::kQuiet);
    Config config(nlohmann::json::parse(
        R"({"servicesFacade": {"servicesConfig": {"assetsServiceType": "A.B"}},
            "core.default_pp_screen": {"x": 1}})"));
    // The dot belongs to the key itself, while a slash steps down into a nested object.
    EXPECT_TRUE(config.ContainsPropertyTreeKey("core.default_pp_screen"));
    EXPECT_TRUE(config.ContainsPropertyTreeKey("servicesFacade/servicesConfig"));
    EXPECT_FALSE(config.ContainsPropertyTreeKey("servicesFacade/nothing"));
    EXPECT_EQ(config.GetProperty("servicesFacade/servicesConfig/assetsServiceType", ""), "A.B");
    // The path exists but ends at an object, not a string, so the fallback is returned.
    EXPECT_EQ(config.GetProperty("servicesFacade/servicesConfig", "fallback"), "fallback");

    auto facade =
        config.GetDeserializedPropertyTree<Talvane::ServicesFacadeConfig>("servicesFacade");
    EXPECT_EQ(facade->servicesConfig.assetsServiceType, "A.B");
    // The key is already held as a ServicesFacadeConfig. Asking for another type logs an error and
    // yields an OtherNode with its default of 1.
    auto other = config.GetDeserializedPropertyTree<OtherNode>("servicesFacade");
    EXPECT_EQ(lines.Count(Engine::LogLevel::Error, "is incompatible with instance cache"), 1u);
    EXPECT_EQ(other->value, 1);
}

TEST(Config, UpdateRereadsLiveNodesAndSignals) {
    Config config(nlohmann::json::parse(R"({"sample": {"count": 1}, "other": {"value": 5}})"));
    auto node = config.GetDeserializedPropertyTree<SampleNode>("sample");
    auto other = config.GetDeserializedPropertyTree<OtherNode>("other");
    int signalled = 0, otherSignalled = 0;
    auto c1 = node->UpdatedExternally.Add([&] { ++signalled; });
    auto c2 = other->UpdatedExternally.Add([&] { ++otherSignalled; });
    // This is a copy, so config still holds the old tree when Update receives the new one, and a
    // subtree that did not change can go unsignalled.
    nlohmann::json patched = config.PropertyTree();
    patched.merge_patch(nlohmann::json::parse(R"({"sample": {"count": 7, "name": "new"}})"));
    config.Update(patched);
    EXPECT_EQ(node->count, 7);
    EXPECT_EQ(node->name, "new");
    EXPECT_EQ(signalled, 1);
    EXPECT_EQ(otherSignalled, 0);  // its subtree did not change
    // The node is updated in place, so pointers taken before an update stay usable after it.
    EXPECT_EQ(config.GetDeserializedPropertyTree<SampleNode>("sample"), node);
    // The handlers refer to locals of this test, so they are disconnected before those go out of
    // scope.
    c1.Disconnect();
    c2.Disconnect();
}
