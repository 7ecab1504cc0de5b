/*
 * Creates the configured services, sorts them by dependency, initialises them one at a time and
 * tears them down in reverse. Initialize runs CreateServices and OrderServices, then
 * InitializeNext and OnServiceReported call each other until Finish. DeinitializeNext walks the
 * same order backwards and pauses at an asynchronous service until it reports or a time limit
 * passes. Because such reports can come late, generation_ marks the current run and waitingFor_
 * the step being waited for, and callbacks that no longer match are ignored.
 */
#include "foundation/core/CoreInitializer.h"

#include <algorithm>

#include "foundation/config/Config.h"
#include "foundation/config/DiagnosticsConfig.h"
#include "foundation/config/ServicesFacadeConfig.h"
#include "foundation/core/AsyncCoreService.h"
#include "foundation/exceptions/Exceptions.h"
#include "foundation/logger/Log.h"
#include "foundation/tasks/Delay.h"

namespace Talvane::Initialization {

// The item and the inner message are also kept apart from the combined text, so a caller need not
// parse what().
CyclicDependencyException::CyclicDependencyException(const std::string& item,
                                                     const std::string& innerMessage)
    : std::runtime_error(
          "Core initialization failed. Cyclic dependency between services found. Details can be "
          "found in inner exception:\n'" +
          innerMessage + "'"),
      item_(item),
      inner_(innerMessage) {}

CoreInitializer::CoreInitializer(std::vector<ServiceInfo> services,
                                 std::function<Config::Config&()> config)
    : table_(std::move(services)), config_(std::move(config)) {}

CoreInitializer::~CoreInitializer() = default;

ICoreServiceBase* CoreInitializer::Slot(std::string_view name) const {
    // A linear search over non-owning pointers, filled by OrderServices in initialisation order.
    for (const auto& [slot, instance] : slots_)
        if (slot == name) return instance;
    return nullptr;
}

// A dependency may name a class by its current name, by a former name, or by an interface it is
// known by. Interfaces that the registry does not know are passed over.
bool CoreInitializer::Meets(const Entry& entry, const std::string& dependency) const {
    const ServiceInfo& info = *entry.info;
    if (info.name == dependency) return true;
    for (const auto& former : info.attributes.formerNames)
        if (former == dependency) return true;
    for (const auto& type : info.interfaces)
        if (const auto* i = ServiceRegistry::FindInterface(type); i && i->name == dependency)
            return true;
    return false;
}

void CoreInitializer::CreateServices() {
    Config::Config& config = config_();
    // This setting and the ignored failures below are read on every start, even when the instances
    // are reused.
    Exceptions::SetThrowExceptions(
        config.GetDeserializedPropertyTree<DiagnosticsConfig>(DiagnosticsConfig::ConfigKey)
            ->throwExceptions);
    auto facade =
        config.GetDeserializedPropertyTree<ServicesFacadeConfig>(ServicesFacadeConfig::ConfigKey);
    ignoredFailures_ = facade->ignoredInitializationFailureTypes;
    // A changed choice of class therefore takes effect only after a tear-down that cleared the
    // instances.
    if (!entries_.empty()) return;  // instances are kept across a tear-down

    // For each configurable interface: the class the configuration chose.
    std::vector<std::pair<std::type_index, std::string>> chosen;
    // Resolves an interface once and remembers the answer, so a wrong name is logged once however
    // many classes share the interface. The returned reference points into `chosen` and may dangle
    // after the next call adds an entry, so compare it at once and do not keep it.
    auto chosenFor = [&](const ServiceInterfaceInfo& i) -> const std::string& {
        for (const auto& [type, name] : chosen)
            if (type == i.type) return name;
        std::string name = config.GetProperty<std::string>(i.attributes.typeKey, "");
        // No entry under the interface's key means that its default class is used.
        if (name.empty()) name = i.attributes.defaultType;
        // Former names and C++ spellings resolve to the class's current name.
        if (const Engine::TypeInfo* t = Reflection::FindType(name);
            t && t->category == ServiceTypeCategory)
            name = t->name;
        // Only a service of this program that is known by the interface can stand for it.
        bool present = std::any_of(table_.begin(), table_.end(), [&](const ServiceInfo& s) {
            return s.name == name && std::find(s.interfaces.begin(), s.interfaces.end(), i.type) !=
                                         s.interfaces.end();
        });
        // The name is recorded even when nothing matches. No class equals it then, so the
        // interface gets no service at all instead of an arbitrary one.
        if (!present)
            Log::ErrorFormat(
                "The reflected type {0} was not found in Assembly. This might have happened "
                "because of namespace change. Please verify your 'Services Facade Config'",
                name);
        chosen.emplace_back(i.type, name);
        return chosen.back().second;
    };

    for (const ServiceInfo& info : table_) {
        bool include = true;
        for (const auto& type : info.interfaces) {
            const ServiceInterfaceInfo* i = ServiceRegistry::FindInterface(type);
            if (!i) continue;
            // Without a key there is no choice to make. That is an error for an interface that
            // fills a core slot; for others it places no condition on the class.
            if (i->attributes.typeKey.empty()) {
                if (!i->attributes.coreSlot.empty()) {
                    Log::ErrorFormat(
                        "Cannot Initialize Service of type {0}. No 'ServiceTypeKeyAttribute' "
                        "found on it.",
                        info.name);
                    include = false;
                }
                continue;
            }
            // The class must be the chosen one for each of its configurable interfaces. If it is
            // known by two and chosen for only one, it is left out.
            if (chosenFor(*i) != info.name) include = false;
        }
        if (!include) continue;
        std::shared_ptr<ICoreServiceBase> instance;
        try {
            instance = info.create();
        } catch (const std::exception& e) {
            Log::ErrorFormat("Could not create service of type '{0}': {1}", info.name, e.what());
        }
        // A service that could not be created is skipped here; services that require it are
        // refused later through missingRequirement.
        if (!instance) continue;
        // The entry points into table_, so the table must not change while entries exist.
        entries_.push_back({&info, instance});
        instances_.push_back(instance);
    }
}

void CoreInitializer::OrderServices() {
    // Depth first: a service after all of its dependencies, otherwise discovery order.
    enum class Mark { None, Visiting, Done };
    // Visiting marks the services on the current path. Meeting one again means that it depends on
    // itself, directly or through others.
    std::vector<Mark> marks(entries_.size(), Mark::None);
    // Holds pointers into entries_, which must not grow or be cleared while the order is in use.
    std::vector<const Entry*> order;
    std::function<void(size_t)> visit = [&](size_t index) {
        if (marks[index] == Mark::Done) return;
        const Entry& entry = entries_[index];
        if (marks[index] == Mark::Visiting)
            throw CyclicDependencyException(
                entry.info->name, "Cyclic dependency found on item '" + entry.info->name + "'");
        marks[index] = Mark::Visiting;
        auto follow = [&](const std::vector<std::string>& names) {
            // Each name leads to the first entry that meets it, and a name nobody meets is
            // skipped. With A, B and C discovered in that order and A requiring C, visiting A
            // first places C, so the result is C, A, B.
            for (const auto& dependency : names)
                for (size_t j = 0; j < entries_.size(); ++j)
                    if (Meets(entries_[j], dependency)) {
                        visit(j);
                        break;
                    }
        };
        follow(entry.info->attributes.requiredServices);
        follow(entry.info->attributes.initializeAfterServices);
        marks[index] = Mark::Done;
        order.push_back(&entry);
    };
    for (size_t i = 0; i < entries_.size(); ++i) visit(i);
    for (Entry& entry : entries_) {
        // Entries survive a tear-down that keeps instances, so the result of an earlier start has
        // to be wiped.
        entry.missingRequirement.clear();
        // Only requiredServices are checked. A missing name in initializeAfterServices affects the
        // order and nothing else.
        for (const auto& required : entry.info->attributes.requiredServices) {
            bool present = std::any_of(entries_.begin(), entries_.end(),
                                       [&](const Entry& e) { return Meets(e, required); });
            if (!present) {
                entry.missingRequirement = required;
                break;
            }
        }
    }

    // Replaced only after the sort has succeeded; a cycle leaves the previous order and slots
    // untouched.
    orderedEntries_ = std::move(order);
    ordered_.clear();
    slots_.clear();
    for (const Entry* e : orderedEntries_) {
        ordered_.push_back(e->instance);
        for (const auto& type : e->info->interfaces) {
            const ServiceInterfaceInfo* i = ServiceRegistry::FindInterface(type);
            // Slot() searches the list being built, so the first service in order to claim a slot
            // keeps it.
            if (!i || i->attributes.coreSlot.empty() || Slot(i->attributes.coreSlot)) continue;
            slots_.emplace_back(i->attributes.coreSlot, e->instance.get());
        }
    }
}

void CoreInitializer::Initialize(std::function<void(bool)> callback) {
    if (isInitialized_) {
        Log::Warning(
            "Core is already initialized. Cannot initialize it again until it's deinitialized.");
        return;
    }
    if (isInitializing_) {
        Log::Warning(
            "Core is in process of initialization. Cannot Initialize it again until current "
            "initialization process fails or until it's deinitialized.");
        return;
    }
    isInitializing_ = true;
    // Reports from an earlier run carry the old number and are dropped.
    ++generation_;
    // Stored before the work starts, so that Finish can deliver the failure when a cycle is found.
    callback_ = std::move(callback);
    try {
        CreateServices();
        OrderServices();
    } catch (const CyclicDependencyException& e) {
        Log::Error(e.what());
        Finish(false);
        throw;
    }
    InitializeNext(0);
}

// An interface's setting outranks the class's own, and the first interface that has one decides.
// If neither says anything, a failure does not stop start-up.
bool CoreInitializer::FailsCore(const Entry& entry) const {
    for (const auto& type : entry.info->interfaces) {
        const ServiceInterfaceInfo* i = ServiceRegistry::FindInterface(type);
        if (i && i->attributes.failCoreInitializationOnServiceInitializationFail)
            return *i->attributes.failCoreInitializationOnServiceInitializationFail;
    }
    return entry.info->attributes.failCoreInitializationOnServiceInitializationFail.value_or(false);
}

void CoreInitializer::InitializeNext(size_t index) {
    if (index >= orderedEntries_.size()) return Finish(true);
    const Entry& entry = *orderedEntries_[index];
    ICoreServiceBase* service = entry.instance.get();
    // Instances kept from an earlier run may still be initialised, for example after a start that
    // failed further on. They count as successes and are not started twice.
    if (service->IsInitialized()) return OnServiceReported(index, true);
    if (!entry.missingRequirement.empty()) {
        Log::ErrorFormat(
            "Cannot initialize service of type '{0}'. Required service '{1}' was not "
            "found.",
            entry.info->name, entry.missingRequirement);
        return OnServiceReported(index, false);
    }
    // Captured by value so that the callback can compare its own run with the current one.
    unsigned generation = generation_;
    try {
        if (auto* async = dynamic_cast<AsyncCoreService*>(service)) {
            Log::InfoFormat("Will initialize service async: {0}", entry.info->name);
            auto report = [this, index, generation](bool success) {
                if (generation != generation_ || !isInitializing_) return;
                pending_.clear();
                OnServiceReported(index, success);
            };
            pending_.clear();
            // Subscribed before the call, because the service may report while Initialize() is
            // still running.
            pending_.emplace_back(async->InitializationSucceeded.Add([report] { report(true); }));
            pending_.emplace_back(async->InitializationFailed.Add([report] { report(false); }));
            service->Initialize();
            return;  // the sequence goes on in `report`
        }
        Log::InfoFormat("Will initialize service synch: {0}", entry.info->name);
        service->Initialize();
    } catch (const std::exception& e) {
        // A service that throws has failed to initialise; start-up goes on by its rules.
        Log::ErrorFormat("Exception while initializing service of type '{0}': {1}",
                         entry.info->name, e.what());
        pending_.clear();
        return OnServiceReported(index, false);
    }
    // A synchronous service returns no result, so its own state after the call tells whether it
    // succeeded.
    OnServiceReported(index, service->IsInitialized());
}

void CoreInitializer::OnServiceReported(size_t index, bool success) {
    const Entry& entry = *orderedEntries_[index];
    Log::InfoFormat("Initialize service of type '{0}'", entry.info->name);
    bool ignored = std::find(ignoredFailures_.begin(), ignoredFailures_.end(), entry.info->name) !=
                   ignoredFailures_.end();
    // Start-up goes on after a success, after a failure that is not fatal, and after a fatal one
    // whose class name is listed in the configuration. With the list holding "X", a failing X is
    // passed over even if FailsCore says true.
    if (success || !FailsCore(entry) || ignored) return InitializeNext(index + 1);
    Log::ErrorFormat("Core initialization failed. Service that failed to initialize is '{0}'",
                     entry.info->name);
    // The services started so far stay initialised; a later Initialize passes over them.
    Finish(false);
}

void CoreInitializer::Finish(bool success) {
    Log::InfoFormat("'{0}' initialization finished with {1}.", facadeName,
                    success ? "success" : "failure");
    // The flags are settled first, so the callback sees the final state.
    isInitializing_ = false;
    isInitialized_ = success;
    // Moved to a local before the call, so a callback that starts Core again can store a new one
    // without overwriting the one being run.
    if (auto callback = std::move(callback_)) {
        callback_ = nullptr;
        callback(success);
    }
}

void CoreInitializer::Deinitialize(std::function<void()> callback, bool clearServiceInstances) {
    if (isDeinitializing_) {
        Log::Warning(
            "Core is being deinitialized. Cannot start another deinitialization process until "
            "current one is finished.");
        return;
    }
    if (!isInitialized_) {
        Log::Warning("Cannot start deinitialization process until Core is initialized.");
        // With nothing to tear down the request counts as done, so the caller is not left waiting.
        if (callback) callback();
        return;
    }
    isDeinitializing_ = true;
    // Ends the start-up run for good: reports from it no longer match.
    ++generation_;
    pending_.clear();
    deinitializeCallback_ = std::move(callback);
    clearServiceInstances_ = clearServiceInstances;
    Log::InfoFormat("Deinitializing Core class of type '{0}'", facadeName);
    DeinitializeNext(orderedEntries_.size());
}

// `remaining` counts the services still up, so the current one has index remaining - 1. Three
// services are taken as 2, 1, 0, which brings dependents down before what they depend on. The loop
// handles services that finish at once; the callbacks call this method again for those that finish
// later.
void CoreInitializer::DeinitializeNext(size_t remaining) {
    for (; remaining > 0; --remaining) {
        const Entry& entry = *orderedEntries_[remaining - 1];
        Log::InfoFormat("Deinitialize service of type '{0}'", entry.info->name);
        auto* async = dynamic_cast<AsyncCoreService*>(entry.instance.get());
        // An asynchronous service that never came up has nothing to wait for. Deinitialize() is
        // still called on it.
        bool waits = async && async->IsInitialized();
        // Shared with the handler, which may run after this loop iteration has ended.
        auto reported = std::make_shared<bool>(false);
        unsigned generation = generation_;
        pending_.clear();
        if (waits) {
            std::weak_ptr<bool> alive = alive_;
            pending_.emplace_back(
                async->Deinitialized.Add([this, alive, reported, generation, remaining] {
                    *reported = true;
                    // A report during the call is seen below; a later one resumes the tear-down.
                    if (!alive.lock() || generation != generation_ || waitingFor_ != remaining)
                        return;
                    waitingFor_ = 0;
                    pending_.clear();
                    DeinitializeNext(remaining - 1);
                }));
        }
        try {
            entry.instance->Deinitialize();
        } catch (const std::exception& e) {
            Log::ErrorFormat("Exception while deinitializing service of type '{0}': {1}",
                             entry.info->name, e.what());
            *reported = true;  // it will not report now
        }
        if (!waits || *reported) continue;

        // Set only once the call has returned without a report. From here the handler may resume
        // the tear-down; since `remaining` is at least 1, 0 is free to mean that nothing is
        // awaited.
        waitingFor_ = remaining;
        std::weak_ptr<bool> alive = alive_;
        std::string name = entry.info->name;
        Tasks::Delay(DeinitializeTimeoutSeconds)
            .ContinueWith([this, alive, generation, remaining, name](const Tasks::Task<void>&) {
                // Whichever comes first, report or timeout, sets waitingFor_ to 0 and the other
                // then fails this test. If step 2 reports in time, the tear-down moves on to 1 and
                // the timer for 2 does nothing.
                if (!alive.lock() || generation != generation_ || waitingFor_ != remaining) return;
                Log::ErrorFormat(
                    "Service of type '{0}' did not finish deinitializing within {1} s. Tear-down "
                    "goes on without it.",
                    name, DeinitializeTimeoutSeconds);
                waitingFor_ = 0;
                pending_.clear();
                DeinitializeNext(remaining - 1);
            });
        return;  // goes on when the service reports, or when the bound has passed
    }
    FinishDeinitialize();
}

void CoreInitializer::FinishDeinitialize() {
    pending_.clear();
    // Without this the entries, their order and the slots stay, and the next start reuses the same
    // instances.
    if (clearServiceInstances_) {
        // The lists of plain pointers are emptied before the entries and instances they point to.
        slots_.clear();
        orderedEntries_.clear();
        ordered_.clear();
        instances_.clear();
        entries_.clear();
    }
    isInitialized_ = false;
    isDeinitializing_ = false;
    // Taken out before the call, as in Finish, so the callback may begin a new start-up and
    // tear-down.
    if (auto callback = std::move(deinitializeCallback_)) {
        deinitializeCallback_ = nullptr;
        callback();
    }
}

}  // namespace Talvane::Initialization
