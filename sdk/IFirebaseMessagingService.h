#pragma once
// Push messaging as the registry offers it: the device's push token and the data of the
// notification that opened the application. Ask the registry each time
// (Core::GetService<IFirebaseMessagingService>()). Main thread.

#include <map>
#include <optional>
#include <string>

#include "engine/core/Event.h"
#include "foundation/core/ICoreServiceBase.h"

namespace Tessaro::HyperCasual {

class IFirebaseMessagingService : public virtual Talvane::ICoreServiceBase {
public:
    static constexpr const char* FullName = "Tessaro.HyperCasual.IFirebaseMessagingService";

    // A notification's data arrived (the launch one, or one delivered while running).
    virtual Engine::Event<>& MessageReceived() = 0;
    // The push token became known (a secret: pass it on, never log it).
    virtual Engine::Event<std::string>& TokenReceived() = 0;
    virtual bool HasData() = 0;
    // Absent until the token is known.
    virtual std::optional<std::string> PushToken() = 0;
    virtual const std::map<std::string, std::string>& GetData() = 0;
    virtual void ClearNotifications() = 0;
    // Reads the launch intent's extras for a notification that opened the application.
    virtual void Fetch() = 0;
};

}  // namespace Tessaro::HyperCasual
