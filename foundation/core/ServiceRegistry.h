#pragma once
// The table of framework services, filled at program start, with each service's attributes as
// static metadata:
//
//     // on the interface a service is known by (once, in the interface's .cpp)
//     TALVANE_SERVICE_INTERFACE(IAssetsService, "Talvane.Assets.IAssetsService",
//         .typeKey = "servicesFacade/servicesConfig/assetsServiceType",
//         .defaultType = "Talvane.Assets.AssetsService",
//         .failCoreInitializationOnServiceInitializationFail = true, .coreSlot = "Assets");
//     // on the class (in its .cpp); the interfaces it implements are template arguments
//     static const Talvane::Initialization::ServiceRegistrar<AssetsService, IAssetsService>
//         registrar{"Talvane.Assets.AssetsService", {.requiredServices = {}}};
//
// Type names in requiredServices / initializeAfterServices may name a class (current or
// former name) or an interface. Classes also go to the engine's type table, so the class
// lookup by name and former name is the one content files use.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "foundation/core/ICoreServiceBase.h"
#include "foundation/reflection/ClassRegistry.h"

namespace Talvane::Initialization {

inline constexpr const char* ServiceTypeCategory = "service";

// ServiceIdentifyingTypeAttribute, ServiceTypeKeyAttribute and
// ServiceInitializationConfigurationAttribute of an interface.
struct InterfaceAttributes {
    bool identifying = false;
    std::string typeKey;      // path into the configuration document naming the class to use
    std::string defaultType;  // full class name used when the document has none there
    std::optional<bool> failCoreInitializationOnServiceInitializationFail;
    // The Core slot this interface's service fills ("Assets", "EngineLoopHost", …). A slot
    // interface must carry a type key.
    std::string coreSlot;
};

struct ServiceInterfaceInfo {
    std::string name;
    std::type_index type = typeid(void);
    InterfaceAttributes attributes;
    bool (*isImplementedBy)(ICoreServiceBase*) = nullptr;
};

// RequiredServicesAttribute, InitializeAfterServicesAttribute,
// ServiceInitializationConfigurationAttribute and FormerlyKnownAsAttribute of a class.
struct ServiceAttributes {
    std::vector<std::string> requiredServices;
    std::vector<std::string> initializeAfterServices;
    std::optional<bool> failCoreInitializationOnServiceInitializationFail;
    std::vector<std::string> formerNames;
};

struct ServiceInfo {
    std::string name;  // full class name
    std::type_index type = typeid(void);
    std::vector<std::type_index> interfaces;
    ServiceAttributes attributes;
    std::function<std::shared_ptr<ICoreServiceBase>()> create;
};

class ServiceRegistry {
public:
    static void RegisterInterface(ServiceInterfaceInfo info);
    static void RegisterService(ServiceInfo info);
    // In registration order.
    static std::vector<ServiceInfo> Services();
    static const ServiceInterfaceInfo* FindInterface(std::type_index type);
    static const ServiceInterfaceInfo* FindInterface(std::string_view name);
};

template <class I>
struct ServiceInterfaceRegistrar {
    ServiceInterfaceRegistrar(std::string name, InterfaceAttributes attributes) {
        ServiceInterfaceInfo info;
        info.name = std::move(name);
        info.type = typeid(I);
        info.attributes = std::move(attributes);
        info.isImplementedBy = [](ICoreServiceBase* s) { return dynamic_cast<I*>(s) != nullptr; };
        ServiceRegistry::RegisterInterface(std::move(info));
    }
};

// A table entry for T without registering it (tests build their own tables from these).
template <class T, class... Interfaces>
ServiceInfo MakeServiceInfo(std::string name, ServiceAttributes attributes = {}) {
    static_assert(std::is_base_of_v<ICoreServiceBase, T>);
    static_assert((std::is_base_of_v<Interfaces, T> && ...), "a service implements its interfaces");
    ServiceInfo info;
    info.name = std::move(name);
    info.type = typeid(T);
    info.interfaces = {std::type_index(typeid(Interfaces))...};
    info.attributes = std::move(attributes);
    info.create = [] { return std::static_pointer_cast<ICoreServiceBase>(std::make_shared<T>()); };
    return info;
}

template <class T, class... Interfaces>
struct ServiceRegistrar {
    ServiceRegistrar(std::string name, ServiceAttributes attributes = {}) {
        [[maybe_unused]] Reflection::ClassRegistrar<T, ICoreServiceBase> asClass(
            name, ServiceTypeCategory, attributes.formerNames);
        ServiceRegistry::RegisterService(
            MakeServiceInfo<T, Interfaces...>(std::move(name), std::move(attributes)));
    }
};

}  // namespace Talvane::Initialization

#define TALVANE_SERVICE_INTERFACE(Interface, Name, ...)                                          \
    static const ::Talvane::Initialization::ServiceInterfaceRegistrar<Interface> TALVANE_CONCAT( \
        talvaneInterface_, __COUNTER__) {                                                        \
        Name, ::Talvane::Initialization::InterfaceAttributes {                                   \
            __VA_ARGS__                                                                          \
        }                                                                                        \
    }
