/*
 * Turns the platform's advert events into RewardedController calls on the main thread. The proxy
 * unpacks up to three texts, logs them, posts them and answers at once, without waiting for the
 * event to be acted on.
 */
#include "crosspromo/RewardedAndroidListner.h"

#include <string>

#include "crosspromo/RewardedController.h"
#include "engine/core/Console.h"
#include "engine/core/MainThreadQueue.h"

namespace Talvane::CrossPromo {

namespace {
// A value of another kind reads as empty, just as a missing argument does; the event is still
// passed on.
std::string Text(const Platform::NativeValue& value) {
    if (auto* text = std::get_if<std::string>(&value)) return *text;
    return {};
}
}  // namespace

std::shared_ptr<Platform::NativeProxy> RewardedAndroidListner::Create() {
    return Platform::NativeProxy::Make(
        InterfaceName, [](std::string_view method, const Platform::NativeArgs& args) {
            if (method != "OnAdEventReceived")
                return Platform::NativeResult::Fail(Platform::NativeError::MethodNotFound,
                                                    std::string(method));
            std::string adId = args.size() > 0 ? Text(args[0]) : "";
            std::string eventId = args.size() > 1 ? Text(args[1]) : "";
            std::string data = args.size() > 2 ? Text(args[2]) : "";
            Engine::Console::Log("ENTER callback OnAndroidAdEventReceived: " + adId + " " +
                                 eventId + " " + data);
            // Captured by copy: the strings are locals of this call and the posted work runs after
            // it has returned.
            Engine::MainThreadQueue::Post([adId, eventId, data] {
                RewardedController::HandleRewardedEvent(adId, eventId, data);
            });
            return Platform::NativeResult::Ok();
        });
}

}  // namespace Talvane::CrossPromo
