/*
 * Declares two records filled from JSON, one nested in the other. The node's generated ReadJson
 * fills a fresh object and then moves the listed fields over, so a failed conversion leaves the
 * old content in place. Absent keys take the constructor's values: false, an empty string or an
 * empty list.
 */
#pragma once
// The "servicesFacade" node: how the framework starts and which class implements each
// configurable service.

#include <string>
#include <vector>

#include "foundation/config/ConfigNode.h"

namespace Talvane {

class ServicesConfig {
public:
    std::string assetsServiceType;
    std::string advertsServiceType;
    std::string audioServiceType;
    std::string dataServiceType;
    std::string localizationServiceType;
    std::string loggerConfiguratorServiceType;
    std::string pluginsServiceType;
    std::string stateServiceType;
    std::string storeServiceType;
    std::string dateTimeServiceType;
    std::string inputServiceType;
    std::string activityModuleType;
    std::string engineLoopHostServiceType;

    // Each name here is also the JSON key. A field missing from the list would be neither read nor
    // written.
    NLOHMANN_DEFINE_TYPE_INTRUSIVE_WITH_DEFAULT(ServicesConfig, assetsServiceType,
                                                advertsServiceType, audioServiceType,
                                                dataServiceType, localizationServiceType,
                                                loggerConfiguratorServiceType, pluginsServiceType,
                                                stateServiceType, storeServiceType,
                                                dateTimeServiceType, inputServiceType,
                                                activityModuleType, engineLoopHostServiceType)
};

class ServicesFacadeConfig : public Config::ConfigNode {
public:
    static constexpr const char* ConfigKey = "servicesFacade";
    static constexpr const char* DefaultNodeFileName = "Services Facade Config Node";

    bool initializeCoreAutomatically = false;
    std::string remoteConfigHandlerTypeName;
    bool waitForRemoteConfig = false;
    std::string coreInitScenePath;
    // Replaced whole on a read: a document giving only audioServiceType inside it leaves the other
    // twelve names empty, even if they were set before.
    ServicesConfig servicesConfig;
    std::vector<std::string> ignoredInitializationFailureTypes;

    std::string Key() const override { return ConfigKey; }
    TALVANE_CONFIG_NODE_FIELDS(ServicesFacadeConfig, initializeCoreAutomatically,
                               remoteConfigHandlerTypeName, waitForRemoteConfig, coreInitScenePath,
                               servicesConfig, ignoredInitializationFailureTypes)
};

}  // namespace Talvane
