#pragma once
// Creates the framework's services, orders them by their dependencies and initialises them one
// after another (an asynchronous service may finish in a later frame; the sequence resumes
// then). One per process behind the Core facade; tests build their own with their own table.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "foundation/core/ServiceRegistry.h"

namespace Talvane::Config {
class Config;
}

namespace Talvane::Initialization {

// A dependency cycle: the only start-up error that is thrown.
class CyclicDependencyException : public std::runtime_error {
public:
    CyclicDependencyException(const std::string& item, const std::string& innerMessage);
    const std::string& InnerMessage() const { return inner_; }
    const std::string& Item() const { return item_; }

private:
    std::string item_, inner_;
};

class CoreInitializer {
public:
    // `config` is read at each start-up ("diagnostics", "servicesFacade").
    CoreInitializer(std::vector<ServiceInfo> services, std::function<Config::Config&()> config);
    ~CoreInitializer();

    const std::string facadeName = "Core";

    bool IsInitialized() const { return isInitialized_; }
    bool IsInitializing() const { return isInitializing_; }
    bool IsDeinitializing() const { return isDeinitializing_; }

    // The callback gets the result; it is not called when the request is refused (already
    // initialized or initializing). Throws CyclicDependencyException after failing start-up.
    void Initialize(std::function<void(bool)> callback);
    // Tears down in reverse order of initialisation. An asynchronous service that reports its
    // Deinitialize later is waited for, up to DeinitializeTimeoutSeconds of real time (counted
    // by the engine's frames), before the next one is torn down; one that does not report by
    // then is logged and left behind. The callback runs when the last one is done, and only
    // then are the instances dropped (when asked to).
    void Deinitialize(std::function<void()> callback, bool clearServiceInstances);
    static constexpr float DeinitializeTimeoutSeconds = 5.0f;

    // The first service, in registration order, that is a T.
    template <class T>
    T* GetService() const {
        for (const auto& s : instances_)
            if (auto* p = dynamic_cast<T*>(s.get())) return p;
        return nullptr;
    }
    ICoreServiceBase* Slot(std::string_view name) const;
    const std::vector<std::shared_ptr<ICoreServiceBase>>& InitializationOrder() const {
        return ordered_;
    }

private:
    struct Entry {
        const ServiceInfo* info;
        std::shared_ptr<ICoreServiceBase> instance;
        // A required service that is not present: this one cannot work and counts as failed.
        std::string missingRequirement;
    };
    void CreateServices();
    void OrderServices();
    void InitializeNext(size_t index);
    void OnServiceReported(size_t index, bool success);
    bool FailsCore(const Entry& entry) const;
    void Finish(bool success);
    // Deinitialises the service before `remaining` in the order and the ones before it.
    void DeinitializeNext(size_t remaining);
    void FinishDeinitialize();
    bool Meets(const Entry& entry, const std::string& dependency) const;

    std::vector<ServiceInfo> table_;
    std::function<Config::Config&()> config_;
    std::vector<Entry> entries_;  // registration order
    std::vector<std::shared_ptr<ICoreServiceBase>> instances_;
    std::vector<std::shared_ptr<ICoreServiceBase>> ordered_;
    std::vector<const Entry*> orderedEntries_;
    std::vector<std::pair<std::string, ICoreServiceBase*>> slots_;
    std::vector<std::string> ignoredFailures_;
    std::function<void(bool)> callback_;
    std::function<void()> deinitializeCallback_;
    bool clearServiceInstances_ = false;
    size_t waitingFor_ = 0;  // `remaining` of the service whose report is awaited; 0: none
    // Timers and late reports that outlive this object see it gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::vector<Engine::ScopedConnection> pending_;
    bool isInitialized_ = false;
    bool isInitializing_ = false;
    bool isDeinitializing_ = false;
    // Bumped on every start and tear-down, so a late report from an old sequence is ignored.
    unsigned generation_ = 0;
};

}  // namespace Talvane::Initialization
