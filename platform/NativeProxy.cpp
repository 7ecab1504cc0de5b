/*
 * Forwards the calls made on a proxy to the handler it was built with.
 */
#include "platform/NativeProxy.h"

namespace Platform {

NativeProxy::NativeProxy(std::string interfaceName, Handler handler)
    : NativeObject(std::move(interfaceName)), handler_(std::move(handler)) {}

std::shared_ptr<NativeProxy> NativeProxy::Make(std::string interfaceName, Handler handler) {
    return std::make_shared<NativeProxy>(std::move(interfaceName), std::move(handler));
}

NativeResult NativeProxy::Invoke(std::string_view method, const NativeArgs& args) {
    // Calling an empty std::function would throw, so a missing handler is answered as a failure
    // here.
    if (!handler_)
        return NativeResult::Fail(NativeError::MethodNotFound, "the proxy has no handler");
    return handler_(method, args);
}

}  // namespace Platform
