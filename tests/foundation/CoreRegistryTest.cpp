/*
 * Runs Core's start-up and tear-down on small service tables and checks which services ran, in
 * what order and with what result. Probes write their number to a shared journal and fail when it
 * is in a shared set. Two asynchronous services park their callbacks, so the test decides when
 * they finish. Make builds a table entry, and Start resets Core with a table, initialises it and
 * returns the result known so far. The journal and the failing set are globals, so a test that
 * starts Core repeatedly must clear what it reads again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "FoundationSupport.h"
#include "engine/core/Clock.h"
#include "engine/core/EngineLoop.h"
#include "foundation/core/AsyncCoreService.h"
#include "foundation/core/Core.h"
#include "foundation/core/CoreInitializer.h"
#include "foundation/core/ServiceRegistry.h"
#include "foundation/exceptions/Exceptions.h"
#include "foundation/host/IActivityService.h"
#include "foundation/host/IEngineLoopHostService.h"
#include "foundation/host/IInputService.h"
#include "foundation/loggerconfig/ILoggerConfiguratorService.h"

using Engine::LogLevel;
using Talvane::ICoreServiceBase;
using Talvane::Initialization::CyclicDependencyException;
using Talvane::Initialization::MakeServiceInfo;
using Talvane::Initialization::ServiceAttributes;
using Talvane::Initialization::ServiceInfo;

namespace RegistryTest {

// Which probes initialised, in order, and which ones fail.
std::vector<int> journal;
// A probe looks itself up here while it initialises, so the set has to be filled before Start.
std::set<int> failing;

// Virtual inheritance gives a class that implements several of these one shared ICoreServiceBase.
// Without it a conversion to that base would be ambiguous.
class IProbe : public virtual ICoreServiceBase {};
class IAlpha : public virtual ICoreServiceBase {};
class IFragile : public virtual ICoreServiceBase {};
class ISturdy : public virtual ICoreServiceBase {};
class IChoosable : public virtual ICoreServiceBase {};

TALVANE_SERVICE_INTERFACE(IAlpha, "Tests.IAlpha");
TALVANE_SERVICE_INTERFACE(IFragile, "Tests.IFragile",
                          .failCoreInitializationOnServiceInitializationFail = true);
// An explicit false differs from leaving the flag out as IAlpha does: it overrides a true on the
// class.
TALVANE_SERVICE_INTERFACE(ISturdy, "Tests.ISturdy",
                          .failCoreInitializationOnServiceInitializationFail = false);
// typeKey is the configuration path that names the implementing class, and defaultType is used
// when the document has no such entry.
TALVANE_SERVICE_INTERFACE(IChoosable, "Tests.IChoosable",
                          .typeKey = "servicesFacade/servicesConfig/testChoiceType",
                          .defaultType = "Tests.ChoiceA");

// A service that manages its own state, so that it can fail like a real one.
template <int N>
class Probe : public IProbe, public IFragile, public ISturdy, public IChoosable {
public:
    // The number is a template argument, so each probe is a type of its own and GetService can ask
    // for exactly one of them.
    bool IsInitialized() const override { return initialized; }
    void Initialize() override {
        journal.push_back(N);
        // Failure is shown by staying uninitialised and not by an exception. The journal entry is
        // made first, so a failing probe appears there too.
        initialized = !failing.count(N);
    }
    void Deinitialize() override { initialized = false; }
    bool initialized = false;
};

// A separate class, so that only probes registered with Alpha implement IAlpha and a lookup by
// that interface has a definite answer.
template <int N>
class AlphaProbe : public Probe<N>, public IAlpha {};

// Reports when the test says so.
class AsyncProbe : public Talvane::AsyncCoreService {
public:
    // Static because Core creates the instance and the test has no pointer to it. There is one
    // slot, so only one such service can wait at a time.
    static inline std::function<void(bool)> pending;

protected:
    // Nothing is reported here, so start-up stays in progress until the test calls the parked
    // callback.
    void Initialize(std::function<void(bool)> callback) override { pending = std::move(callback); }
    void Deinitialize(std::function<void()> callback) override { callback(); }
};

// Stops when the test says so.
class SlowToStop : public Talvane::AsyncCoreService {
public:
    // Kept outside the instance, because the test also calls it after Core has dropped the
    // service.
    static inline std::function<void()> pendingStop;

protected:
    void Initialize(std::function<void(bool)> callback) override { callback(true); }
    void Deinitialize(std::function<void()> callback) override {
        pendingStop = std::move(callback);
    }
};

// Probe N under `name`, known by the interfaces `with` lists.
enum With { Plain, Alpha, Fragile, Sturdy, Choosable };
// Each set of interfaces is a different template instantiation, so the run-time choice needs a
// switch. Probe implements nearly all the interfaces, but an entry is known only by those listed:
// a Plain probe is not treated as IFragile, and that interface's fail flag does not reach it.
template <int N>
ServiceInfo MakeAs(With with, std::string name, ServiceAttributes attributes) {
    switch (with) {
        case Alpha:
            return MakeServiceInfo<AlphaProbe<N>, IProbe, IAlpha>(std::move(name),
                                                                  std::move(attributes));
        case Fragile:
            return MakeServiceInfo<Probe<N>, IProbe, IFragile>(std::move(name),
                                                               std::move(attributes));
        case Sturdy:
            return MakeServiceInfo<Probe<N>, IProbe, ISturdy>(std::move(name),
                                                              std::move(attributes));
        case Choosable:
            return MakeServiceInfo<Probe<N>, IProbe, IChoosable>(std::move(name),
                                                                 std::move(attributes));
        default:
            return MakeServiceInfo<Probe<N>, IProbe>(std::move(name), std::move(attributes));
    }
}
// Turns a run-time number into the template argument. Only 0 to 4 exist, and any other number
// gives probe 4, so a table of more than five services would repeat a probe.
ServiceInfo Make(int n, With with, std::string name, ServiceAttributes attributes = {}) {
    switch (n) {
        case 0:
            return MakeAs<0>(with, std::move(name), std::move(attributes));
        case 1:
            return MakeAs<1>(with, std::move(name), std::move(attributes));
        case 2:
            return MakeAs<2>(with, std::move(name), std::move(attributes));
        case 3:
            return MakeAs<3>(with, std::move(name), std::move(attributes));
        default:
            return MakeAs<4>(with, std::move(name), std::move(attributes));
    }
}

class Registry : public FoundationTest::CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        // The globals outlive a test, so what the previous one left must go before the next start.
        journal.clear();
        failing.clear();
        AsyncProbe::pending = nullptr;
    }
    // Starts Core with `services`; answers the callback's result, or nothing when the
    // callback was not called (yet).
    // The answer is kept in the fixture: an asynchronous start-up reports after Start returned.
    std::optional<bool> Start(std::vector<ServiceInfo> services) {
        Core::ResetForTesting(std::move(services));
        // Cleared so that a start which has not answered gives an empty result and not the
        // previous one.
        started.reset();
        Core::Initialize([this](bool success) { started = success; });
        // With synchronous services the callback has run by now. With one still pending this copy
        // is empty, and the later answer shows up only in started.
        return started;
    }
    std::optional<bool> started;
    FoundationTest::ConsoleLines log;
};

struct OrderCase {
    const char* name;
    struct Service {
        With with;
        const char* name;
        // Filled by position in the case table: {Plain, "A", {}, {"B"}} leaves required empty and
        // puts B into after.
        std::vector<std::string> required, after, former;
    };
    std::vector<Service> services;  // probe numbers are the positions
    // The journal after start-up, so {1, 0} means the second service in the table ran first.
    std::vector<int> expected;
};
// Makes GoogleTest show the case name in a failure instead of the struct's bytes.
void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << c.name;
}

class RegistryOrder : public Registry, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(RegistryOrder, ServicesComeAfterTheirDependenciesOtherwiseInDiscoveryOrder) {
    const OrderCase& c = GetParam();
    std::vector<ServiceInfo> table;
    for (size_t i = 0; i < c.services.size(); ++i) {
        const auto& s = c.services[i];
        // The position becomes the probe number, which lets the journal be compared directly with
        // positions in the table.
        table.push_back(Make(static_cast<int>(i), s.with, s.name,
                             {.requiredServices = s.required,
                              .initializeAfterServices = s.after,
                              .formerNames = s.former}));
    }
    // Comparing the optional with true also fails when the callback was not called at all.
    EXPECT_EQ(Start(std::move(table)), true);
    // In Chain, A requires B and B comes after C, so reaching A first starts C, then B, then A. D
    // depends on nothing and keeps its place, giving 2, 1, 0, 3.
    EXPECT_EQ(journal, c.expected);
}

// An absent name in the after list is skipped, and a dependency may be given by class name,
// interface name or former name. In AssetsPromoConsent, Promo is listed before Consent but has to
// wait for it, hence 0, 2, 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryOrder,
    ::testing::Values(
        OrderCase{"RequiredFirst", {{Plain, "A", {"B"}}, {Plain, "B"}}, {1, 0}},
        OrderCase{"InitializeAfterPresent", {{Plain, "A", {}, {"B"}}, {Plain, "B"}}, {1, 0}},
        OrderCase{
            "InitializeAfterAbsentIsIgnored", {{Plain, "A", {}, {"Gone"}}, {Plain, "B"}}, {0, 1}},
        OrderCase{"Chain",
                  {{Plain, "A", {"B"}}, {Plain, "B", {}, {"C"}}, {Plain, "C"}, {Plain, "D"}},
                  {2, 1, 0, 3}},
        OrderCase{"ByInterfaceName", {{Plain, "A", {"Tests.IAlpha"}}, {Alpha, "B"}}, {1, 0}},
        OrderCase{"ByFormerName", {{Plain, "A", {"OldB"}}, {Plain, "B", {}, {}, {"OldB"}}}, {1, 0}},
        // Cross promotion's attributes: after assets (required) and consent, in every order.
        OrderCase{
            "PromoAssetsConsent",
            {{Plain, "Promo", {"Assets"}, {"Consent"}}, {Plain, "Assets"}, {Plain, "Consent"}},
            {1, 2, 0}},
        OrderCase{
            "AssetsPromoConsent",
            {{Plain, "Assets"}, {Plain, "Promo", {"Assets"}, {"Consent"}}, {Plain, "Consent"}},
            {0, 2, 1}},
        OrderCase{
            "ConsentAssetsPromo",
            {{Plain, "Consent"}, {Plain, "Assets"}, {Plain, "Promo", {"Assets"}, {"Consent"}}},
            {0, 1, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Registry, ACycleStopsStartUpWithTheCyclicDependencyError) {
    struct Case {
        const char* name;
        std::vector<ServiceInfo> table;
        // The service named in the message. It is the first in the table that belongs to the
        // cycle: in ThroughInitializeAfter, Tests.Free stands outside it, so Tests.B is named.
        const char* item;
    } cases[] = {
        {"TwoServices",
         {Make(0, Plain, "Tests.A", {.requiredServices = {"Tests.B"}}),
          Make(1, Plain, "Tests.B", {.requiredServices = {"Tests.A"}})},
         "Tests.A"},
        {"ThroughInitializeAfter",
         {Make(0, Plain, "Tests.Free"),
          Make(1, Plain, "Tests.B", {.initializeAfterServices = {"Tests.C"}}),
          Make(2, Alpha, "Tests.C", {.requiredServices = {"Tests.B"}})},
         "Tests.B"},
        {"Itself",
         {Make(0, Alpha, "Tests.Self", {.requiredServices = {"Tests.IAlpha"}})},
         "Tests.Self"},
    };
    // Not const, because the table is moved out of the case.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        journal.clear();
        Core::ResetForTesting(std::move(c.table));
        int failed = 0;
        Engine::ScopedConnection f = Core::InitializationFailed().Add([&] { ++failed; });
        // An optional tells a callback that reported false from one that was never called.
        std::optional<bool> result;
        // The inner message already ends with a quoted name and is itself quoted, which gives the
        // two quotes at the end.
        std::string expected =
            "Core initialization failed. Cyclic dependency between services found. Details can "
            "be found in inner exception:\n'Cyclic dependency found on item '" +
            std::string(c.item) + "''";
        try {
            Core::Initialize([&](bool success) { result = success; });
            // Records the failure without leaving the test, so the checks below and the remaining
            // cases still run.
            ADD_FAILURE() << "no exception";
        } catch (const CyclicDependencyException& e) {
            EXPECT_EQ(e.what(), expected);
        }
        // The exception does not replace the other reports: the callback receives false and the
        // failure signal fires once as well.
        EXPECT_EQ(result, false);
        EXPECT_EQ(failed, 1);
        EXPECT_FALSE(Core::IsInitialized());
        EXPECT_FALSE(Core::IsInitializing());
        // The order is worked out before anything starts, so even Tests.Free, which has no part in
        // the cycle, must not have run.
        EXPECT_TRUE(journal.empty());
        EXPECT_TRUE(log.Contains(LogLevel::Error, expected));
    }
}

TEST_F(Registry, GetServiceMatchesAClassOrAnyInterfaceInRegistrationOrder) {
    // Late is registered first but needs Alpha, so registration order is 0, 1 and initialisation
    // order is 1, 0. The two have to differ for the IProbe lookup below to tell which one decides.
    auto table = std::vector<ServiceInfo>{
        Make(0, Plain, "Tests.Late", {.requiredServices = {"Tests.IAlpha"}}),
        Make(1, Alpha, "Tests.Alpha"),
    };
    // The table is not moved here, because Start uses it again below.
    Core::ResetForTesting(table);
    EXPECT_EQ(Core::GetService<IProbe>(), nullptr);  // before start-up
    ASSERT_EQ(Start(table), true);
    ASSERT_EQ(journal, (std::vector<int>{1, 0}));
    auto* alpha = Core::GetService<AlphaProbe<1>>();
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(Core::GetService<IAlpha>(), static_cast<IAlpha*>(alpha));
    EXPECT_EQ(Core::GetModule<IAlpha>(), static_cast<IAlpha*>(alpha));
    // Registration order, not initialisation order, decides between two matches.
    EXPECT_EQ(Core::GetService<IProbe>(), static_cast<IProbe*>(Core::GetService<Probe<0>>()));
    EXPECT_EQ(Core::GetService<Talvane::IActivityService>(), nullptr);  // not in this table
    // Passing true drops the instances, so the lookup finds nothing. A plain Deinitialize keeps
    // them.
    Core::ShutDown(true);
    EXPECT_EQ(Core::GetService<IAlpha>(), nullptr);
}

struct FailCase {
    const char* name;
    With with;  // Fragile: the interface fails start-up; Sturdy: it says not to
    // The flag on the service's own entry; empty means that the entry says nothing.
    std::optional<bool> onClass;
    bool ignored;  // listed in ignoredInitializationFailureTypes
    // Whether start-up as a whole succeeds.
    bool expected;
};
void PrintTo(const FailCase& c, std::ostream* os) {
    *os << c.name;
}

class RegistryFailure : public Registry, public ::testing::WithParamInterface<FailCase> {};

TEST_P(RegistryFailure, AFailingServiceFailsStartUpOnlyWhenItsAttributeSaysSo) {
    const FailCase& c = GetParam();
    // The failing service is second in the list, so looking only at the first name would miss it.
    WriteConfig(c.ignored ? R"({"servicesFacade": {"ignoredInitializationFailureTypes":
                                                     ["Tests.Other", "Tests.Failing"]}})"
                          : R"({})");
    // Probe 1 stands in the middle of the table, so the journal shows whether start-up went on to
    // probe 2.
    failing = {1};
    ServiceAttributes failingAttributes;
    failingAttributes.failCoreInitializationOnServiceInitializationFail = c.onClass;
    int succeeded = 0;
    Engine::ScopedConnection s = Core::InitializationSucceeded().Add([&] { ++succeeded; });
    auto result =
        Start({Make(0, Plain, "Tests.First"), Make(1, c.with, "Tests.Failing", failingAttributes),
               Make(2, Plain, "Tests.After")});
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(Core::IsInitialized(), c.expected);
    EXPECT_EQ(succeeded, c.expected ? 1 : 0);
    // Start-up stops at the failing service or goes on past it.
    EXPECT_EQ(journal, (c.expected ? std::vector<int>{0, 1, 2} : std::vector<int>{0, 1}));
    // This error belongs to a failure that stops start-up and is not expected for one that is
    // passed over.
    EXPECT_EQ(log.Contains(LogLevel::Error,
                           "Core initialization failed. Service that failed to "
                           "initialize is 'Tests.Failing'"),
              !c.expected);
    EXPECT_TRUE(log.Contains(LogLevel::Info, std::string("'Core' initialization finished with ") +
                                                 (c.expected ? "success." : "failure.")));
}

// A flag on the interface decides first, then the one on the class, and with neither set start-up
// goes on. In InterfaceDecidesBeforeClass the interface says false and the class true, so start-up
// succeeds and the journal is 0, 1, 2. The ignore list lifts a class flag that says to fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryFailure,
    ::testing::Values(FailCase{"NoAttribute", Plain, std::nullopt, false, true},
                      FailCase{"ClassSaysFail", Plain, true, false, false},
                      FailCase{"ClassSaysFailButIgnored", Plain, true, true, true},
                      FailCase{"InterfaceSaysFail", Fragile, std::nullopt, false, false},
                      FailCase{"InterfaceDecidesBeforeClass", Sturdy, true, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Registry, AMissingRequiredServiceCountsAsAFailureOfTheServiceThatNeedsIt) {
    struct Case {
        const char* name;
        std::optional<bool> failFlag;
        bool expected;
    } cases[] = {{"WithoutFailFlag", std::nullopt, true}, {"WithFailFlag", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        journal.clear();
        log.Clear();
        auto result =
            Start({Make(0, Plain, "Tests.Needy",
                        {.requiredServices = {"Tests.IAbsent"},
                         .failCoreInitializationOnServiceInitializationFail = c.failFlag}),
                   Make(1, Plain, "Tests.Other")});
        EXPECT_EQ(result, c.expected);
        // The needy service is never asked to initialise, so 0 is missing in both cases. Without
        // the flag the next service still runs and gives {1}. With it start-up stops there and the
        // journal stays empty.
        EXPECT_EQ(journal, (c.expected ? std::vector<int>{1} : std::vector<int>{}));
        EXPECT_TRUE(log.Contains(LogLevel::Error,
                                 "Cannot initialize service of type 'Tests.Needy'. "
                                 "Required service 'Tests.IAbsent' was not found."));
        // The instance exists and can be looked up even though its initialisation was skipped.
        EXPECT_FALSE(Core::GetService<Probe<0>>()->IsInitialized());
    }
}

TEST_F(Registry, AnAsynchronousServiceHoldsTheSequenceUntilItReports) {
    auto table = std::vector<ServiceInfo>{
        MakeServiceInfo<AsyncProbe>("Tests.Async"),
        Make(0, Plain, "Tests.Next", {.requiredServices = {"Tests.Async"}}),
    };
    // The parked callback keeps the sequence waiting, so Start returns without a result.
    auto result = Start(table);
    EXPECT_FALSE(result.has_value());
    EXPECT_TRUE(Core::IsInitializing());
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Will initialize service async: Tests.Async"));
    // A second start while the first runs is refused and its callback is never called.
    bool secondCalled = false;
    Core::Initialize([&](bool) { secondCalled = true; });
    EXPECT_TRUE(log.Contains(LogLevel::Warning,
                             "Core is in process of initialization. Cannot "
                             "Initialize it again until current initialization "
                             "process fails or until it's deinitialized."));
    ASSERT_TRUE(AsyncProbe::pending);
    EXPECT_TRUE(journal.empty());
    // The slot is emptied first, and the local keeps the callback for the second report below.
    auto report = std::exchange(AsyncProbe::pending, nullptr);
    // The rest of the sequence runs inside this call, so Tests.Next is initialised when it returns
    // and no frame is needed.
    report(true);
    EXPECT_EQ(journal, std::vector<int>{0});
    EXPECT_TRUE(Core::IsInitialized());
    // Reads the fixture's field, because result was copied before the service reported.
    EXPECT_EQ(started, true);
    EXPECT_FALSE(secondCalled);
    report(true);  // a second report is not heard
    EXPECT_EQ(journal, std::vector<int>{0});
}

TEST_F(Registry, TheConfigurationChoosesTheClassOfAConfigurableInterface) {
    struct Case {
        const char* name;
        const char* config;
        // Whether the instance of ChoiceA or of ChoiceB can be found after start-up.
        bool a, b;
        // Null when no error is expected.
        const char* error;
    } cases[] = {
        {"Default", R"({})", true, false, nullptr},
        {"Configured",
         R"({"servicesFacade": {"servicesConfig": {"testChoiceType": "Tests.ChoiceB"}}})", false,
         true, nullptr},
        {"Unknown",
         R"({"servicesFacade": {"servicesConfig": {"testChoiceType": "Tests.Nowhere"}}})", false,
         false,
         "The reflected type Tests.Nowhere was not found in Assembly. This might have happened "
         "because of namespace change. Please verify your 'Services Facade Config'"},
        // A class that is not known by the interface cannot stand for it.
        {"NotAnImplementation",
         R"({"servicesFacade": {"servicesConfig": {"testChoiceType": "Tests.Unrelated"}}})", false,
         false,
         "The reflected type Tests.Unrelated was not found in Assembly. This might have happened "
         "because of namespace change. Please verify your 'Services Facade Config'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        WriteConfig(c.config);
        // Start-up succeeds in every case. A choice that cannot be resolved leaves the interface
        // without a service but does not stop the others.
        EXPECT_EQ(Start({Make(0, Choosable, "Tests.ChoiceA"), Make(1, Choosable, "Tests.ChoiceB"),
                         Make(2, Plain, "Tests.Unrelated")}),
                  true);
        EXPECT_EQ(Core::GetService<Probe<0>>() != nullptr, c.a);
        EXPECT_EQ(Core::GetService<Probe<1>>() != nullptr, c.b);
        // This service is known by no configurable interface, so it starts whatever the document
        // says, even when the document names it as the choice.
        EXPECT_NE(Core::GetService<Probe<2>>(), nullptr);
        if (c.error) {
            EXPECT_TRUE(log.Contains(LogLevel::Error, c.error));
        }
    }
}

TEST_F(Registry, AFormerClassNameInTheConfigurationResolvesToTheCurrentClass) {
    WriteConfig(R"({"servicesFacade": {"servicesConfig": {"loggerConfiguratorServiceType":
                    "FilteredLoggerConfigurator.LoggerConfigurator"}}})");
    // Uses the registered services instead of probes, because the former name in the document
    // belongs to one of them.
    EXPECT_EQ(Start(Talvane::Initialization::ServiceRegistry::Services()), true);
    EXPECT_NE(Core::GetService<Talvane::Logging::ILoggerConfiguratorService>(), nullptr);
    EXPECT_EQ(Core::LoggerConfigurator(),
              Core::GetService<Talvane::Logging::ILoggerConfiguratorService>());
    EXPECT_FALSE(log.Contains(LogLevel::Error, "was not found in Assembly"));
}

TEST_F(Registry, TearDownWaitsForAServiceThatStopsLaterWithABound) {
    Engine::ManualClock clock;
    Engine::EngineLoop::Reset();
    // With a manual clock and a fixed frame time, the wait of several seconds passes in frames and
    // not in real time.
    Engine::EngineLoop::SetClock(&clock);
    Engine::EngineLoop::SetFixedFrameTime(1.0 / 60.0);
    // Builds a fresh table on each call, because the test starts Core twice.
    auto table = [] {
        return std::vector<ServiceInfo>{Make(0, Plain, "Tests.First"),
                                        MakeServiceInfo<SlowToStop>("Tests.Slow")};
    };

    // It reports: the services before it in the order wait for that, then the callback runs.
    ASSERT_EQ(Start(table()), true);
    bool done = false;
    // Tear-down runs backwards through the start order. Tests.Slow started last and stops first,
    // so Tests.First must still be running until it reports.
    Core::Deinitialize([&] { done = true; });
    EXPECT_TRUE(Core::IsDeinitializing());
    EXPECT_TRUE(Core::GetService<Probe<0>>()->IsInitialized()) << "torn down before its turn";
    ASSERT_TRUE(SlowToStop::pendingStop);
    // Emptying the slot before the call means that a callback found there later comes from the
    // second round. The tear-down finishes inside this call.
    std::exchange(SlowToStop::pendingStop, nullptr)();
    EXPECT_TRUE(done);
    EXPECT_FALSE(Core::IsDeinitializing());
    EXPECT_FALSE(Core::GetService<Probe<0>>()->IsInitialized());

    // It never reports: the bound ends the wait, and a report after the instances were dropped
    // touches nothing.
    ASSERT_EQ(Start(table()), true);
    done = false;
    Core::ShutDown(true, [&] { done = true; });
    int frames = 0;
    // The limit of 600 frames is 10 s of frame time, twice the bound, and keeps the loop finite if
    // done is never set.
    while (!done && frames < 600) {
        Engine::EngineLoop::RunFrame();
        ++frames;
    }
    EXPECT_TRUE(done);
    // At 60 frames a second 5 s are 300 frames, so fewer would mean that the wait ended early.
    EXPECT_GE(frames, 300) << "5 s of frames of 1/60 s";
    EXPECT_TRUE(log.Has(LogLevel::Error,
                        "Service of type 'Tests.Slow' did not finish deinitializing within 5 s. "
                        "Tear-down goes on without it."));
    EXPECT_EQ(Core::GetService<SlowToStop>(), nullptr);
    std::exchange(SlowToStop::pendingStop, nullptr)();

    // The loop is global and the clock is a local of this test, so the loop must let go of it
    // before the test returns.
    Engine::EngineLoop::Reset();
    Engine::EngineLoop::SetClock(nullptr);
    Engine::EngineLoop::SetFixedFrameTime(0.0);
}

TEST_F(Registry, RefusedCallsWarnAndChangeNothing) {
    Core::ResetForTesting({Make(0, Plain, "Tests.Only")});
    bool called = false;
    // A refused tear-down still calls its callback, whereas a refused Initialize, tried further
    // down, does not.
    Core::Deinitialize([&] { called = true; });
    EXPECT_TRUE(called);
    EXPECT_TRUE(log.Contains(LogLevel::Warning,
                             "Cannot start deinitialization process until Core is initialized."));
    ASSERT_EQ(Start({Make(0, Plain, "Tests.Only")}), true);
    log.Clear();
    std::optional<bool> again;
    Core::Initialize([&](bool s) { again = s; });
    EXPECT_FALSE(again.has_value());
    EXPECT_TRUE(log.Contains(LogLevel::Warning,
                             "Core is already initialized. Cannot initialize it "
                             "again until it's deinitialized."));
    // A single entry shows that the refused second start did not run the probe again.
    EXPECT_EQ(journal, std::vector<int>{0});
    // Tear-down keeps the instances unless asked to clear them.
    auto* before = Core::GetService<Probe<0>>();
    Core::Deinitialize();
    EXPECT_FALSE(Core::IsInitialized());
    EXPECT_EQ(Core::GetService<Probe<0>>(), before);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Deinitialize service of type 'Tests.Only'"));
}

TEST_F(Registry, StartUpHandsTheDiagnosticsNodeToTheExceptionPolicy) {
    // The pass with true comes first, so the second one also shows that a document without the
    // node returns the policy to its default.
    for (bool throwExceptions : {true, false}) {
        SCOPED_TRACE(throwExceptions);
        log.Clear();
        WriteConfig(throwExceptions ? R"({"diagnostics": {"throwExceptions": true}})" : R"({})");
        ASSERT_EQ(Start({Make(0, Plain, "Tests.Only")}), true);
        std::string reported;
        // This signal is expected only when the exception is held back, so each pass either
        // catches the exception or receives its text here, never both.
        Engine::ScopedConnection w = Talvane::Exceptions::WouldThrow().Add(
            [&](const std::exception& e) { reported = e.what(); });
        bool thrown = false;
        try {
            Talvane::Exceptions::Throw(Talvane::ArgumentNullException("callback"));
        } catch (const Talvane::ArgumentException& e) {
            thrown = true;
            EXPECT_EQ(e.ParamName(), "callback");
        }
        EXPECT_EQ(thrown, throwExceptions);
        EXPECT_EQ(reported.empty(), throwExceptions);
        EXPECT_EQ(log.Contains(LogLevel::Error,
                               "Exception has not been thrown! Value cannot be null. "
                               "(Parameter 'callback')"),
                  !throwExceptions);
    }
    // The policy applies to the whole process, so it is set back for the tests that follow.
    Talvane::Exceptions::SetThrowExceptions(false);
}

}  // namespace RegistryTest
