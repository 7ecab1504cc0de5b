#pragma once
// In-app messaging as the registry offers it: the custom data of the last message, trigger
// events and the data-collection switch. Main thread.

#include <map>
#include <string>

#include "engine/core/Event.h"
#include "foundation/core/ICoreServiceBase.h"

namespace Tessaro::HyperCasual {

class IFirebaseInAppMessagingService : public virtual Talvane::ICoreServiceBase {
public:
    static constexpr const char* FullName = "Tessaro.HyperCasual.IFirebaseInAppMessagingService";

    virtual Engine::Event<>& MessageReceived() = 0;
    virtual Engine::Event<>& MessageReceivedAfterClicked() = 0;
    virtual bool HasData() = 0;
    virtual const std::map<std::string, std::string>& GetData() = 0;
    virtual void TriggerEvent(const std::string& triggerEventName) = 0;
    virtual void SetMessagesSuppressed(bool value) = 0;
    virtual void SetAutomaticDataCollectionEnabled(bool enabled) = 0;
};

}  // namespace Tessaro::HyperCasual
