/*
 * Checks how a Logger routes a message: which output configurations accept it by severity,
 * category and priority, and which output instance then receives it. Recording outputs append each
 * delivery to one shared list, which LoggerTest empties before every test, while LogCapture shows
 * what the built-in output wrote to the engine console. TestConfig stands for a configuration and
 * FakeLoader for the loader that supplies one. Small structs in different namespaces serve as call
 * sites, because categories are derived from the name of the calling function. The facade tests
 * install a logger of their own and must take it out again at the end.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Console.h"
#include "foundation/logger/ConsoleOutput.h"
#include "foundation/logger/EngineConsoleOutput.h"
#include "foundation/logger/Log.h"
#include "foundation/logger/Logger.h"
#include "foundation/logger/LoggerOutputInitializer.h"
#include "foundation/reflection/ClassRegistry.h"
#include "support/LogCapture.h"

using namespace Talvane::FilteredLogger;
using Config::CategoryConfig;

namespace {
// The message is stored as a copy, because the view given to Log need not outlive the call.
struct Record {
    const void* output;
    std::string message;
    uint32_t priority;
    Severity severity;
    bool withContext;
};
// One list for all recording outputs, so deliveries to different instances appear in the order
// they happened. As a function-local static it is ready at its first use, whichever code gets
// there first.
std::vector<Record>& records() {
    static std::vector<Record> r;
    return r;
}

// The two overloads differ in the withContext flag, which lets a test see which of them the logger
// chose.
class RecordingOutput : public Output::ILoggerOutput {
public:
    void Log(std::string_view message, uint32_t priority, Severity severity,
             const Engine::Object*) override {
        records().push_back({this, std::string(message), priority, severity, true});
    }
    void Log(std::string_view message, uint32_t priority, Severity severity) override {
        records().push_back({this, std::string(message), priority, severity, false});
    }
};
// Configurations name their output by type information, not by object; the logger provides the
// instance and may share it between configurations.
TALVANE_LOGGER_OUTPUT(RecordingOutput, "Tests.RecordingOutput");

// Adds nothing but a type of its own, so that two configurations can name different output
// classes.
class OtherRecordingOutput : public RecordingOutput {};
TALVANE_LOGGER_OUTPUT(OtherRecordingOutput, "Tests.OtherRecordingOutput");

// The fields are public and read on every call, so a test can change a registered configuration in
// place and see whether the logger notices.
class TestConfig : public Config::ILoggerOutputConfig {
public:
    explicit TestConfig(
        bool disableBuiltIn = true, Severity filter = AcceptAllSeverities,
        const Engine::TypeInfo* type = Engine::TypeRegistry::Find(typeid(RecordingOutput)))
        : disableBuiltIn(disableBuiltIn), filter(filter), type(type) {}
    // Returns null for an empty list, otherwise a pointer into this object, so the list must not
    // change while a caller is reading it.
    const std::vector<CategoryConfig>* Categories() override {
        return categories.empty() ? nullptr : &categories;
    }
    Severity TypeFilter() const override { return filter; }
    const Engine::TypeInfo* OutputProviderType() const override { return type; }
    bool DisableBuiltInOutput() const override { return disableBuiltIn; }

    std::vector<CategoryConfig> categories;
    bool disableBuiltIn;
    Severity filter;
    const Engine::TypeInfo* type;
};

// Captures the engine console (where the built-in output writes).

class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override { records().clear(); }
    // Without loaders the logger starts with its built-in output alone.
    std::unique_ptr<Logger> MakeLogger() {
        return std::make_unique<Logger>(std::vector<std::shared_ptr<ILoggerOutputConfigLoader>>{});
    }
};
}  // namespace

// Call sites inside the framework's namespaces: categories come from these names.
namespace Talvane::CrossPromo {
// The function that contains the Log call supplies the categories, here Talvane,
// Talvane.CrossPromo and so on down to the method. Renaming or moving it changes which rules of
// the category tests match.
struct CrossPromoService {
    static void Initialize(Logger& logger, Severity severity, uint32_t priority) {
        logger.Log("cross promo", priority, severity);
    }
};
}  // namespace Talvane::CrossPromo
namespace Talvane::Assets {
// Lies below Talvane but not below Talvane.CrossPromo, so of the two rules in the category tests
// only the wider one matches.
struct AssetsService {
    static void Initialize(Logger& logger, Severity severity, uint32_t priority) {
        logger.Log("assets", priority, severity);
    }
};
}  // namespace Talvane::Assets
namespace Outside {
// None of the category rules matches this caller, so only the general filter of the configuration
// applies to it.
struct Game {
    static void Run(Logger& logger, Severity severity, uint32_t priority) {
        logger.Log("outside", priority, severity);
    }
};
}  // namespace Outside

TEST_F(LoggerTest, BuiltInOutputWritesEachSingleSeverityToTheEngineConsole) {
    BillowTest::LogCapture console(BillowTest::LogCapture::kQuiet);
    auto logger = MakeLogger();
    logger->Log("i-line", 0, Severity::Info);
    logger->Log("w-line", 0, Severity::Warning);
    logger->Log("e-line", 0, Severity::Error);
    // The value 3 combines two severity flags, 1 and 2. It maps to no single console level, so the
    // line is dropped and three lines remain of four calls.
    logger->Log("custom-line", 0, static_cast<Severity>(3));
    ASSERT_EQ(console.Lines().size(), 3u);
    EXPECT_EQ(console.Lines()[0].first, Engine::LogLevel::Info);
    EXPECT_EQ(console.Lines()[1].first, Engine::LogLevel::Warning);
    EXPECT_EQ(console.Lines()[2].first, Engine::LogLevel::Error);
    EXPECT_EQ(console.Count("custom-line"), 0u);

    // The standard-output kind drops a non-single severity the same way.
    testing::internal::CaptureStdout();
    Output::ConsoleOutput out;
    out.Log("shown", 0, Severity::Warning);
    out.Log("hidden", 0, static_cast<Severity>(3));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "shown\n");
}

TEST_F(LoggerTest, ReplacingConfigurationDisablesBuiltInUntilWithdrawn) {
    BillowTest::LogCapture console(BillowTest::LogCapture::kQuiet);
    auto logger = MakeLogger();
    // Null as long as no configuration was ever added. After all are withdrawn, further down, the
    // default is the built-in configuration instead.
    EXPECT_EQ(logger->DefaultOutputConfiguration(), nullptr);
    auto config = std::make_shared<TestConfig>(true);
    logger->AddConfig(config);
    logger->Log("to-recorder", 0, Severity::Info);
    EXPECT_EQ(console.Count("to-recorder"), 0u);
    ASSERT_EQ(records().size(), 1u);
    EXPECT_EQ(logger->DefaultOutputConfiguration()->config, config);

    // A second one that also disables: withdrawing the first keeps the built-in out.
    auto second = std::make_shared<TestConfig>(
        true, AcceptAllSeverities, Engine::TypeRegistry::Find(typeid(OtherRecordingOutput)));
    logger->AddConfig(second);
    // Removal goes by the address of the configuration. The built-in output stays out as long as a
    // remaining configuration disables it, which the second one does.
    logger->RemoveConfig(config.get());
    logger->Log("still-replaced", 0, Severity::Info);
    EXPECT_EQ(console.Count("still-replaced"), 0u);
    EXPECT_EQ(logger->DefaultOutputConfiguration()->config, second);

    // The last configuration that disabled the built-in output is gone, so the output returns and
    // is the only entry left.
    logger->RemoveConfig(second.get());
    logger->Log("back", 0, Severity::Info);
    EXPECT_EQ(console.Count("back"), 1u);
    EXPECT_EQ(logger->DefaultOutputConfiguration(), logger->builtInOutputConfiguration().get());
    EXPECT_EQ(logger->outputConfigurations().size(), 1u);
}

TEST_F(LoggerTest, SameConfigurationTwiceWarnsAndChangesNothing) {
    BillowTest::LogCapture console(BillowTest::LogCapture::kQuiet);
    auto logger = MakeLogger();
    // Leaves the built-in output switched on, so the warning about the second AddConfig reaches
    // the console, where it can be counted.
    auto config = std::make_shared<TestConfig>(false);
    logger->AddConfig(config);
    logger->AddConfig(config);
    EXPECT_EQ(logger->outputConfigurations().size(), 2u);  // built-in + config
    EXPECT_EQ(console.Count("You are trying to load already loaded config."), 1u);
}

TEST_F(LoggerTest, ConfigurationsOfOneOutputClassShareTheOutputAndEachFilterApplies) {
    auto logger = MakeLogger();
    auto all = std::make_shared<TestConfig>(true, AcceptAllSeverities);
    auto errorsOnly = std::make_shared<TestConfig>(true, Severity::Error);
    logger->AddConfig(all);
    logger->AddConfig(errorsOnly);
    auto list = logger->outputConfigurations();
    ASSERT_EQ(list.size(), 2u);
    // One output instance serves both configurations, yet their filters are not merged: each
    // configuration decides and delivers on its own.
    EXPECT_EQ(list[0]->output, list[1]->output);

    logger->Log("info", 0, Severity::Info);
    logger->Log("error", 0, Severity::Error);
    ASSERT_EQ(records().size(), 3u);  // info once, error once per accepting configuration
    EXPECT_EQ(records()[0].message, "info");
    EXPECT_EQ(records()[1].message, "error");
    EXPECT_EQ(records()[2].message, "error");
}

TEST_F(LoggerTest, ContextFormReachesTheOutputsContextOperation) {
    auto logger = MakeLogger();
    logger->AddConfig(std::make_shared<TestConfig>(true));
    logger->Log("plain", 0, Severity::Info);
    // The cast selects the overload that takes a context. A null object still counts as a context,
    // so the output's context operation is called.
    logger->Log("with", 0, Severity::Info, static_cast<const Engine::Object*>(nullptr));
    ASSERT_EQ(records().size(), 2u);
    EXPECT_FALSE(records()[0].withContext);
    EXPECT_TRUE(records()[1].withContext);
}

// One row of the category table: the call site to use, what it logs, and whether the message
// should arrive.
struct CategoryCase {
    const char* name;
    void (*call)(Logger&, Severity, uint32_t);
    Severity severity;
    uint32_t priority;
    bool autogenerate;
    bool shown;
};
// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// CategoryCase. Without it, a failure would print the raw bytes of the row.
void PrintTo(const CategoryCase& c, std::ostream* os) {
    *os << c.name;
}

class CategoryRules : public LoggerTest, public ::testing::WithParamInterface<CategoryCase> {};

TEST_P(CategoryRules, MostSpecificMatchingCategoryDecides) {
    const CategoryCase& c = GetParam();
    auto logger = MakeLogger();
    // The wider rule takes errors at any priority from 0; the deeper one lets each severity used
    // here through but asks for a priority of at least 5.
    auto config = std::make_shared<TestConfig>(true);
    // Listed shallow first: the logger must sort deepest first.
    config->categories = {
        {"Talvane", static_cast<int32_t>(Severity::Error), 0, false},
        {"Talvane.CrossPromo", 2147483647, 5, false},
    };
    logger->AddConfig(config);
    // Without derived categories no rule can match, and the general filter, which accepts all
    // severities, decides alone.
    logger->SetAutogenerateCategories(c.autogenerate);
    c.call(*logger, c.severity, c.priority);
    EXPECT_EQ(records().size(), c.shown ? 1u : 0u);
}

// An info from CrossPromo meets the deeper rule: priority 0 is below 5 and fails, 5 passes,
// although the wider rule takes errors only. A warning from Assets fails at priority 9, since
// priority does not make up for a refused severity. The function at the end builds the test names,
// which must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Logger, CategoryRules,
    ::testing::Values(
        CategoryCase{"CrossPromoInfoBelowPriority",
                     &Talvane::CrossPromo::CrossPromoService::Initialize, Severity::Info, 0, true,
                     false},
        CategoryCase{"CrossPromoInfoAtPriority",
                     &Talvane::CrossPromo::CrossPromoService::Initialize, Severity::Info, 5, true,
                     true},
        CategoryCase{"AssetsWarningOnlyTalvaneRule", &Talvane::Assets::AssetsService::Initialize,
                     Severity::Warning, 9, true, false},
        CategoryCase{"AssetsErrorPasses", &Talvane::Assets::AssetsService::Initialize,
                     Severity::Error, 0, true, true},
        CategoryCase{"OutsideTalvaneShown", &Outside::Game::Run, Severity::Info, 0, true, true},
        CategoryCase{"RulesIgnoredWithoutAutogenerate",
                     &Talvane::CrossPromo::CrossPromoService::Initialize, Severity::Info, 0, false,
                     true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoggerTest, DuplicateCategoriesWarnOnceByNameAndFirstWins) {
    BillowTest::LogCapture console(BillowTest::LogCapture::kQuiet);
    auto logger = MakeLogger();
    auto config = std::make_shared<TestConfig>(true);
    config->categories = {
        {"Talvane.CrossPromo", static_cast<int32_t>(Severity::Error), 0, false},
        {"Talvane.CrossPromo", 2147483647, 0, false},
        {"Talvane.CrossPromo", 2147483647, 0, false},
    };
    logger->SetAutogenerateCategories(true);
    // The check for duplicates runs during this call, so its warning is already recorded before
    // the test logs anything.
    logger->AddConfig(config);
    // The warning went to the (replacing) recording output, naming the category once.
    ASSERT_EQ(records().size(), 1u);
    // Refers into the recorded list, so it must not be used after the list is cleared below.
    const std::string& text = records()[0].message;
    EXPECT_NE(text.find("contains duplicate categories:\nTalvane.CrossPromo\nFirst found"),
              std::string::npos)
        << text;
    // The added configuration comes last, after the built-in one, and its three equal entries have
    // shrunk to one.
    ASSERT_EQ(logger->outputConfigurations().back()->sortedCategories.size(), 1u);
    records().clear();
    Talvane::CrossPromo::CrossPromoService::Initialize(*logger, Severity::Info, 0);
    EXPECT_TRUE(records().empty());  // the first entry (errors only) decided
}

TEST_F(LoggerTest, BuildersAndFormatsRunOnlyForAcceptingOutputs) {
    auto logger = MakeLogger();
    logger->AddConfig(std::make_shared<TestConfig>(true, Severity::Error));
    int built = 0;
    // The returned view points into the buffer passed in, not into a local string, so it stays
    // valid after the builder returns.
    auto builder = [&](std::string& buffer) -> std::string_view {
        ++built;
        buffer = "built";
        return buffer;
    };
    logger->Deliver(0, Severity::Info, nullptr, false, std::source_location::current(),
                    MessageSource(builder));
    // The single active configuration takes errors only, and the severity is tested before the
    // text is built, so the builder was not called.
    EXPECT_EQ(built, 0);
    logger->Deliver(0, Severity::Error, nullptr, false, std::source_location::current(),
                    MessageSource(builder));
    EXPECT_EQ(built, 1);
}

namespace {
// The counter is static because formatting goes through a const function on a const object; it
// shows whether an argument was really turned into text.
struct Counted {
    static inline int formatted = 0;
};
}  // namespace
// Stands outside the unnamed namespace, since a specialization has to be declared in a namespace
// enclosing its template, and before the first call that formats a Counted.
template <>
struct fmt::formatter<Counted> : fmt::formatter<std::string_view> {
    auto format(const Counted&, fmt::format_context& ctx) const {
        ++Counted::formatted;
        return fmt::formatter<std::string_view>::format("counted", ctx);
    }
};

TEST_F(LoggerTest, FacadeFormatsAreDeferredAndBracesEscape) {
    auto logger =
        std::make_unique<Logger>(std::vector<std::shared_ptr<ILoggerOutputConfigLoader>>{});
    // The facade takes ownership in the next line, so this pointer is the way to reach the logger
    // and is valid until the facade gets another one.
    Logger* raw = logger.get();
    Talvane::Log::ReplaceLoggerForTesting(std::move(logger));
    raw->AddConfig(std::make_shared<TestConfig>(true, Severity::Error));
    Counted::formatted = 0;
    int built = 0;
    // The argument may be passed along but not formatted, since an info is refused by the
    // errors-only configuration.
    Talvane::Log::InfoFormat("{0}", Counted{});
    Talvane::Log::Info([&] { return std::to_string(++built); });
    EXPECT_EQ(Counted::formatted, 0);
    EXPECT_EQ(built, 0);
    EXPECT_TRUE(records().empty());

    // "{0}" and "{1}" take the arguments, while the doubled braces of "{{0}}" give a plain "{0}",
    // so the text is "counted and {0} 7".
    Talvane::Log::ErrorFormat("{0} and {{0}} {1}", Counted{}, 7);
    Talvane::Log::Error([&] { return std::to_string(++built); });
    // Each element of the vector is an argument of its own, so four placeholders take the four
    // values.
    Talvane::Log::ErrorFormat("{0}{1}{2}{3}", std::vector<Talvane::Log::Value>{1, "b", 2.5, true});
    ASSERT_EQ(records().size(), 3u);
    EXPECT_EQ(records()[0].message, "counted and {0} 7");
    // The builder counts up from 0, so "1" also proves that the refused Info call above never ran
    // its own.
    EXPECT_EQ(records()[1].message, "1");
    EXPECT_EQ(records()[2].message, "1b2.5true");
    EXPECT_EQ(Counted::formatted, 1);
    // Gives up the logger so that later tests do not log into it; raw must not be used from here
    // on.
    Talvane::Log::ReplaceLoggerForTesting(nullptr);
}

// The facade formats straight into its buffer; the text must be the one a MessageArgs of the
// same arguments gives, whatever the arguments' types.
TEST_F(LoggerTest, FacadeTextIsTheMessageArgsText) {
    auto logger =
        std::make_unique<Logger>(std::vector<std::shared_ptr<ILoggerOutputConfigLoader>>{});
    Logger* raw = logger.get();
    Talvane::Log::ReplaceLoggerForTesting(std::move(logger));
    raw->AddConfig(std::make_shared<TestConfig>(true));
    // 300 does not fit into one byte, so an enum value cut down to a byte on the way would show in
    // the text.
    enum class Kind : short { Big = 300 };
    const std::string text = "text";
    const int* none = nullptr;
    const char* noText = nullptr;
    std::vector<std::string> expected;
    // Sends the same arguments down both paths, the facade and MessageArgs. They are taken by
    // value, so a string literal arrives as a const char pointer. The format has three places, so
    // each call passes three arguments.
    auto check = [&](auto... args) {
        Talvane::Log::InfoFormat("[{0}] [{1}] [{2}]", args...);
        expected.push_back(MessageArgs("[{0}] [{1}] [{2}]", args...).GetMessage());
    };
    check(-5, (unsigned char)200, (signed char)-3);
    check(true, 'x', 2.5f);
    // The smallest signed 64-bit value is written as a subtraction, because its digits without the
    // sign do not fit into long long. The last argument is the largest unsigned value.
    check(Kind::Big, -9223372036854775807LL - 1, 18446744073709551615ULL);
    check("literal", text, std::string_view("view"));
    // Three kinds of null: the literal, a typed pointer and a null C string, which must not be
    // read as text.
    check(nullptr, none, noText);
    check(Counted{}, 0, 0);
    Talvane::Log::InfoFormat("{0} and {1}", 1);  // a missing argument is noted, not thrown
    expected.push_back(MessageArgs("{0} and {1}", 1).GetMessage());
    // Checked fatally, because the loop below indexes both lists by the same position.
    ASSERT_EQ(records().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(records()[i].message, expected[i]);
    Talvane::Log::ReplaceLoggerForTesting(nullptr);
}

TEST(MessageArgs, CountsAndBadFormats) {
    EXPECT_EQ(MessageArgs("{0} left").GetMessage(), "{0} left");  // no arguments: unchanged
    EXPECT_EQ(MessageArgs("{1}-{0}", "a", 2).GetMessage(), "2-a");
    MessageArgs odd("{0}", 1);
    // The count now claims nine arguments where one was given; the format text then comes back
    // unchanged.
    odd.argsCount = 9;
    EXPECT_EQ(odd.GetMessage(), "{0}");
    // A format that asks for a missing argument must not throw out of a log call.
    EXPECT_NE(MessageArgs("{3}", 1).GetMessage().find("{3}"), std::string::npos);
}

TEST(CategoryConfig, EvaluateSeverityFilter) {
    // The flags stand in the order info, warning, error. The second check passes them as one
    // braced list.
    EXPECT_EQ(CategoryConfig::EvaluateSeverityFilter(true, false, true),
              Severity::Info | Severity::Error);
    EXPECT_EQ(CategoryConfig::EvaluateSeverityFilter({false, true, false}), Severity::Warning);
}

TEST(CallerName, ParsesCompilerFunctionNames) {
    // The expected name drops the return type, parameters, template arguments, qualifiers and
    // lambda parts, and joins the rest with dots. A lambda therefore counts as the method that
    // contains it, and a comma or bracket inside a parameter list must not split the name.
    struct Case {
        const char* function;
        const char* expected;
    } cases[] = {
        {"void Talvane::CrossPromo::CrossPromoService::Initialize()",
         "Talvane.CrossPromo.CrossPromoService.Initialize"},
        {"static void Core::Initialize(std::function<void(bool)>)", "Core.Initialize"},
        {"const std::string& Talvane::Assets::AssetsService::Name() const",
         "Talvane.Assets.AssetsService.Name"},
        {"void Talvane::X::Queue<T>::Push(const T&) [with T = int]", "Talvane.X.Queue.Push"},
        {"Talvane::X::Y::Method()::<lambda(int)>", "Talvane.X.Y.Method"},
        {"auto Talvane::X::Y::Method(int)::<lambda()>::operator()() const", "Talvane.X.Y.Method"},
        {"std::vector<int> Talvane::X::Make(std::map<int, int>)", "Talvane.X.Make"},
        {"int main()", "main"},
        {"Talvane::A::A()", "Talvane.A.A"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function);
        EXPECT_EQ(Logger::CallerName(c.function), c.expected);
    }
    Categories categories;
    // Here the caller is this test body itself. The wording of its function name is up to the
    // compiler, so the checks below compare the categories with each other and not with a fixed
    // text.
    Logger::GenerateCategoriesFromCaller(std::source_location::current(), categories);
    ASSERT_TRUE(categories.has_value());
    // Categories run from shallow to deep, so the first must be a prefix of the last.
    EXPECT_EQ(categories->front(), categories->back().substr(0, categories->front().size()));
}

// Every prefix for a class in a namespace; one category, the class's name, for a class
// outside any namespace (also when the method's name looks like a nested name); none for a
// function outside any class.
TEST(CallerName, CategoriesFollowTheCallersNamespaceAndClass) {
    using V = std::vector<std::string>;
    struct Case {
        const char* function;
        V expected;
    } cases[] = {
        {"void Talvane::CrossPromo::CrossPromoService::Initialize()",
         V{"Talvane", "Talvane.CrossPromo", "Talvane.CrossPromo.CrossPromoService",
           "Talvane.CrossPromo.CrossPromoService.Initialize"}},
        {"void GlobalThing::Categories()", V{"GlobalThing"}},
        {"static void GlobalThing::Run(int)", V{"GlobalThing"}},
        {"int main()", V{}},
        {"", V{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function);
        // Order counts too: a class in a namespace gives its prefixes from shallow to deep with
        // the method as the last, whereas the method of a class outside any namespace is left out.
        EXPECT_EQ(Logger::CategoriesOf(c.function), c.expected);
    }
}

TEST_F(LoggerTest, AFilterChangedInPlaceDecidesTheNextMessage) {
    auto logger = MakeLogger();
    auto config = std::make_shared<TestConfig>(true, AcceptAllSeverities);
    logger->AddConfig(config);
    logger->Log("before", 0, Severity::Info);
    // The logger must ask the configuration for its filter again at the next message; a value
    // remembered from AddConfig would let "filtered" through.
    config->filter = Severity::Error;  // no new registration
    logger->Log("filtered", 0, Severity::Info);
    logger->Log("error", 0, Severity::Error);
    ASSERT_EQ(records().size(), 2u);
    EXPECT_EQ(records()[0].message, "before");
    EXPECT_EQ(records()[1].message, "error");
}

namespace {
// A null config means that the loader has nothing to offer. The load counter shows how often the
// logger asked.
class FakeLoader : public ILoggerOutputConfigLoader {
public:
    ConfigChangedEvent& LoggerOutputConfigChangedFrom() override { return changed; }
    bool AutogenerateCategories() const override { return autogenerate; }
    std::shared_ptr<Config::ILoggerOutputConfig> Load() override {
        ++loads;
        return config;
    }
    // Handed out by reference, so a test can raise the event and reach whatever the logger
    // attached to it.
    ConfigChangedEvent changed;
    bool autogenerate = true;
    std::shared_ptr<Config::ILoggerOutputConfig> config;
    int loads = 0;
};
}  // namespace

TEST_F(LoggerTest, InitializerDecidesCategoryDerivationFromLoaders) {
    {
        Logger none{std::vector<std::shared_ptr<ILoggerOutputConfigLoader>>{}};
        // With no loader at all, categories are derived by default.
        EXPECT_TRUE(none.AutogenerateCategories());
    }
    {
        auto a = std::make_shared<FakeLoader>();
        auto b = std::make_shared<FakeLoader>();
        Logger absent{std::vector<std::shared_ptr<ILoggerOutputConfigLoader>>{a, b}};
        // Both loaders would answer true, but their answer does not count while neither supplies a
        // configuration.
        EXPECT_FALSE(absent.AutogenerateCategories());  // no loader gave a configuration
        EXPECT_EQ(absent.outputConfigurations().size(), 1u);
    }
}

TEST_F(LoggerTest, LoaderChangeReRegistersTheConfiguration) {
    BillowTest::LogCapture console(BillowTest::LogCapture::kQuiet);
    auto loader = std::make_shared<FakeLoader>();
    auto config = std::make_shared<TestConfig>(true, Severity::Error);
    // Has to be set before the logger is built, because the constructor already loads.
    loader->config = config;
    Logger logger{std::vector<std::shared_ptr<ILoggerOutputConfigLoader>>{loader}};
    EXPECT_EQ(loader->loads, 2);  // asked, then asked again for the one registered
    EXPECT_TRUE(logger.AutogenerateCategories());
    logger.Log("info-before", 0, Severity::Info);
    EXPECT_TRUE(records().empty());

    // The configuration changed in place: the same object announced as new and old.
    config->filter = AcceptAllSeverities;
    // Changed before the event is raised, because the logger takes the loader's new answer while
    // handling it.
    loader->autogenerate = false;
    // The same object is given as new and old, so the logger has to withdraw it before adding it
    // again, or it would look like one already loaded.
    loader->changed.Invoke(config, config);
    logger.Log("info-after", 0, Severity::Info);
    // Exactly one record: two would mean that the old registration was still active beside the new
    // one.
    ASSERT_EQ(records().size(), 1u);
    EXPECT_FALSE(logger.AutogenerateCategories());
    EXPECT_EQ(console.Count("info-"), 0u);  // the built-in output stayed replaced
}
