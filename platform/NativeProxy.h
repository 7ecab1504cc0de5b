#pragma once
// An object the game hands to the native side that implements a platform interface (an
// event listener). The native side calls its methods by name; the handler decides what each
// does. Calls arrive on whatever thread the native side makes them on: a handler that touches
// game objects posts to the main thread (Engine::MainThreadQueue).

#include <functional>
#include <memory>
#include <string>

#include "platform/NativeObject.h"

namespace Platform {

class NativeProxy final : public NativeObject {
public:
    // Answers a method call; a method it does not implement should answer MethodNotFound.
    using Handler = std::function<NativeResult(std::string_view method, const NativeArgs& args)>;

    NativeProxy(std::string interfaceName, Handler handler);
    static std::shared_ptr<NativeProxy> Make(std::string interfaceName, Handler handler);

    // The interface name is the proxy's class name.
    const std::string& interfaceName() const { return className(); }

protected:
    NativeResult Invoke(std::string_view method, const NativeArgs& args) override;

private:
    Handler handler_;
};

}  // namespace Platform
