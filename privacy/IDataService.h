#pragma once
// The framework's data module as the data-module consent store uses it: keyed containers of
// typed properties, loaded asynchronously and saved on request. This program ships no data
// module (Core::GetService<IDataService>() answers null unless one is configured under
// "servicesFacade/servicesConfig/dataServiceType"); the interface holds only the calls that
// store makes.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Event.h"
#include "foundation/core/ICoreServiceBase.h"

namespace Talvane::Data {

// A property of a container, read and written in place.
class IIntDataProperty {
public:
    virtual ~IIntDataProperty() = default;
    virtual int32_t Value() const = 0;
    virtual void SetValue(int32_t value) = 0;
};

class IDataService : public virtual ICoreServiceBase {
public:
    static constexpr const char* FullName = "Talvane.Data.IDataService";

    virtual std::string DefaultLocalContainerKey() const = 0;
    virtual bool IsContainerInitialized(std::string_view containerKey) const = 0;
    // Raised with a container's key once it has loaded.
    virtual Engine::Event<const std::string&>& ContainerInitializationSucceeded() = 0;
    virtual std::shared_ptr<IIntDataProperty> GetProperty(std::string_view key,
                                                          int32_t defaultValue,
                                                          std::string_view containerKey) = 0;
    // `callback(containerKey, success)` once the container was written (or failed to be).
    virtual void Save(std::string_view containerKey,
                      std::function<void(const std::string&, bool)> callback) = 0;
};

}  // namespace Talvane::Data
