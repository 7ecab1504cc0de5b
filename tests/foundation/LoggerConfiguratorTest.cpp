/*
 * Checks how the "logger" node of the Core configuration turns into the output configuration of a
 * Logger. Build writes a JSON document, lets Core load it and creates a logger whose single loader
 * reads the node; the tests then look at the resulting output class, severity filter and sorted
 * categories. The loader keeps its node in static state and Core keeps the loaded document, so
 * both are reset around each test. Later changes to the node reach a logger that already exists
 * through Core's configuration, without another Build.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "FoundationSupport.h"
#include "engine/core/TypeRegistry.h"
#include "foundation/logger/ConsoleOutput.h"
#include "foundation/logger/EngineConsoleOutput.h"
#include "foundation/logger/Logger.h"
#include "foundation/loggerconfig/LoggerConfiguratorOutputLoader.h"

using Engine::LogLevel;
using nlohmann::json;
using Talvane::FilteredLogger::Logger;
using Talvane::FilteredLogger::Severity;
using Talvane::FilteredLoggerConfigurator::LoggerConfiguratorOutputLoader;

namespace {

// Gives the registry entry of a type, so that the tests can compare output classes by pointer.
const Engine::TypeInfo* TypeOf(const std::type_info& type) {
    return Engine::TypeRegistry::Find(std::type_index(type));
}

// A logger whose only loader is the configurator, reading the document the test gives.
class LoggerConfigurator : public FoundationTest::CoreFixture {
protected:
    void SetUp() override {
        // The base comes first because it points the paths at the new temporary folder, which
        // WriteConfig and Core then use.
        CoreFixture::SetUp();
        Core::ResetForTesting();
        LoggerConfiguratorOutputLoader::ResetForTesting();
    }
    void TearDown() override {
        // The logger goes before the loader state and the Core configuration it was built on.
        logger.reset();
        LoggerConfiguratorOutputLoader::ResetForTesting();
        CoreFixture::TearDown();
    }
    // The order matters: the file must exist when Core loads it, and the node must be loaded when
    // the Logger constructor asks its loader. A second call replaces the earlier logger.
    void Build(const char* document) {
        WriteConfig(document);
        Core::LoadLocalConfig();
        logger = std::make_unique<Logger>(
            std::vector<std::shared_ptr<Talvane::FilteredLogger::ILoggerOutputConfigLoader>>{
                std::make_shared<LoggerConfiguratorOutputLoader>()});
    }
    // Lives as long as the fixture, so messages logged while Build is running are caught as well.
    FoundationTest::ConsoleLines log;
    std::unique_ptr<Logger> logger;
};

TEST_F(LoggerConfigurator, WithoutALoggerNodeTheBuiltInOutputIsReplacedByAnEquivalentOne) {
    Build("{}");
    auto list = logger->outputConfigurations();
    ASSERT_EQ(list.size(), 1u);
    const auto& configured = *list[0];
    EXPECT_EQ(configured.config, LoggerConfiguratorOutputLoader::LoggerOutputConfig());
    EXPECT_EQ(configured.output, logger->builtInOutputConfiguration()->output);  // shared
    EXPECT_EQ(configured.outputType,
              TypeOf(typeid(Talvane::FilteredLogger::Output::EngineConsoleOutput)));
    EXPECT_EQ(configured.config->TypeFilter(), Talvane::FilteredLogger::AcceptAllSeverities);
    EXPECT_TRUE(configured.sortedCategories.empty());
    EXPECT_EQ(logger->DefaultOutputConfiguration(), &configured);
    EXPECT_TRUE(logger->AutogenerateCategories());
}

TEST_F(LoggerConfigurator, OutputNamesResolveThroughTheClassLookup) {
    struct Case {
        const char* outputType;
        const std::type_info* expected;  // null: nothing registered, the built-in output stays
    } cases[] = {
        {"Talvane.FilteredLogger.Output.ConsoleOutput",
         &typeid(Talvane::FilteredLogger::Output::ConsoleOutput)},
        // The old short name of the engine console output, corrected by validation.
        {"FilteredLogger.Output.EngineConsoleOutput",
         &typeid(Talvane::FilteredLogger::Output::EngineConsoleOutput)},
        {"No.Such.Output", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outputType);
        // Without this, a warning from an earlier name could satisfy the check of a later one.
        log.Clear();
        // The string made by dump() lives until the end of this statement, which is enough because
        // Build writes the text to a file before it returns.
        Build(json{{"logger", {{"releaseBuildFilterSettings", {{"outputType", c.outputType}}}}}}
                  .dump()
                  .c_str());
        auto list = logger->outputConfigurations();
        ASSERT_EQ(list.size(), 1u);
        if (c.expected) {
            EXPECT_EQ(list[0]->config, LoggerConfiguratorOutputLoader::LoggerOutputConfig());
            EXPECT_EQ(list[0]->outputType, TypeOf(*c.expected));
        } else {
            // A name that cannot be resolved adds no configuration: the single entry is the
            // built-in one itself, not an equal copy.
            EXPECT_EQ(list[0], logger->builtInOutputConfiguration());
            EXPECT_TRUE(log.Contains(LogLevel::Warning, "names no logger output class"));
        }
        // Core has to forget this document before the next Build loads its own.
        Core::ResetForTesting();
    }
}

TEST_F(LoggerConfigurator, PredefinedCategoriesWinOverCustomAndGroupedOnes) {
    Build(R"({"logger": {
        "predefinedCategories": {"name": "Predefined Categories",
                                 "categories": [{"category": "Talvane", "logTypeFilter": 4}]},
        "customCategories": [{"category": "Talvane", "logTypeFilter": 7},
                             {"category": "Talvane.Assets", "minimumPriority": 3}],
        "groupedCategories": [{"name": "g", "categories": [{"category": "Talvane", "logTypeFilter": 1}]}]
    }})");
    auto list = logger->outputConfigurations();
    ASSERT_EQ(list.size(), 1u);
    // Four entries shrink to two. "Talvane" occurs three times, with the filters 4, 7 and 1, and
    // the predefined 4 is kept; "Talvane.Assets" occurs once and is kept as it is.
    const auto& sorted = list[0]->sortedCategories;
    ASSERT_EQ(sorted.size(), 2u);
    EXPECT_EQ(sorted[0].category, "Talvane.Assets");  // deepest first
    EXPECT_EQ(sorted[1].category, "Talvane");
    EXPECT_EQ(sorted[1].logTypeFilter, 4);
    // Two surplus entries for "Talvane" still give one warning, with the name listed once.
    EXPECT_EQ(log.Count(LogLevel::Warning, "contains duplicate categories:\nTalvane\nFirst found"),
              1);
}

TEST_F(LoggerConfigurator, AnExternalUpdateOfTheNodeIsRegisteredAfresh) {
    Build("{}");
    auto node = LoggerConfiguratorOutputLoader::LoggerOutputConfig();
    ASSERT_TRUE(node);
    ASSERT_TRUE(logger->MayAccept(Severity::Info));
    // The logger is not rebuilt here: the change has to travel from Core through the loader to the
    // existing logger.
    Core::Config().Update(json::parse(R"({"logger": {
        "releaseBuildFilterSettings": {"outputType": "Talvane.FilteredLogger.Output.ConsoleOutput",
                                       "typeFilter": 4, "autogenerateCategories": false},
        "customCategories": [{"category": "Talvane", "logTypeFilter": 4}]}})"));
    auto list = logger->outputConfigurations();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->config, node);  // the same node, read anew
    // The 4 in the document reads as Severity::Error.
    EXPECT_EQ(list[0]->config->TypeFilter(), Severity::Error);
    EXPECT_EQ(list[0]->outputType, TypeOf(typeid(Talvane::FilteredLogger::Output::ConsoleOutput)));
    ASSERT_EQ(list[0]->sortedCategories.size(), 1u);
    EXPECT_FALSE(logger->AutogenerateCategories());
    // Info was accepted before the update; now the only output takes errors, so the logger as a
    // whole refuses it.
    EXPECT_FALSE(logger->MayAccept(Severity::Info));
    // Adding a configuration that is still registered gives this warning, so its absence shows
    // that the old registration was withdrawn first.
    EXPECT_FALSE(log.Contains(LogLevel::Warning, "already loaded config"));
}

TEST_F(LoggerConfigurator, AFilterOfTheWrongTypeGivesTheDefaults) {
    // The filter has to be a number. The text makes reading the node fail with a logged error, and
    // the logger still gets a configuration, with default values.
    Build(R"({"logger": {"releaseBuildFilterSettings": {"typeFilter": "errors"}}})");
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Error while deserializing config for key logger:"));
    auto list = logger->outputConfigurations();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->config->TypeFilter(), Talvane::FilteredLogger::AcceptAllSeverities);
    EXPECT_TRUE(logger->AutogenerateCategories());
}

}  // namespace
