/*
 * Forwards crash-reporting calls to static methods of one Java class, through a single handle
 * shared by all methods here. No state is kept on this side, and LogException alone reshapes its
 * argument, turning the exception into text first.
 */
#include "sdk/AndroidFirebaseCrashlyticsService.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "foundation/core/ServiceRegistry.h"
#include "platform/NativeClass.h"

namespace Tessaro::HyperCasual {
namespace {

// A local static is built on the first call, so loading the library does not yet touch the Java
// class, and later calls reuse the same handle.
const Platform::NativeClass& Native() {
    static const Platform::NativeClass native(
        AndroidFirebaseCrashlyticsService::FirebaseCrashlyticsJavaClass);
    return native;
}

// A namespace-scope object: its constructor runs during static initialization, without a call from
// this code.
const Talvane::Initialization::ServiceRegistrar<AndroidFirebaseCrashlyticsService,
                                                IFirebaseCrashlyticsService>
    registrar{"Tessaro.HyperCasual.AndroidFirebaseCrashlyticsService"};

}  // namespace

void AndroidFirebaseCrashlyticsService::SetCustomKey(const std::string& key,
                                                     const std::string& value) {
    Native().CallStatic("setCustomKey", key, value);
}
// Each overload hands over its own type, so a number reaches the native call as a number and not
// as text.
void AndroidFirebaseCrashlyticsService::SetCustomKey(const std::string& key, int value) {
    Native().CallStatic("setCustomKey", key, value);
}
void AndroidFirebaseCrashlyticsService::SetCustomKey(const std::string& key, float value) {
    Native().CallStatic("setCustomKey", key, value);
}
void AndroidFirebaseCrashlyticsService::SetCustomKey(const std::string& key, bool value) {
    Native().CallStatic("setCustomKey", key, value);
}
void AndroidFirebaseCrashlyticsService::LogMessage(const std::string& message) {
    Native().CallStatic("logMessage", message);
}
void AndroidFirebaseCrashlyticsService::SetUserId(const std::string& identifier) {
    Native().CallStatic("setUserId", identifier);
}
void AndroidFirebaseCrashlyticsService::LogException(const std::exception& ex) {
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so std::free must release it. typeid sees
    // the thrown object's real type through the base reference: a std::runtime_error with "disk
    // full" goes out as "std::runtime_error: disk full". If demangling fails, the mangled name is
    // used.
    std::unique_ptr<char, void (*)(void*)> type(
        abi::__cxa_demangle(typeid(ex).name(), nullptr, nullptr, &status), std::free);
    Native().CallStatic(
        "logException",
        std::string(status == 0 && type ? type.get() : typeid(ex).name()) + ": " + ex.what());
}
void AndroidFirebaseCrashlyticsService::SetCrashlyticsCollectionEnabled(bool enabled) {
    Native().CallStatic("setCrashlyticsCollectionEnabled", enabled);
}
void AndroidFirebaseCrashlyticsService::CrashlyticsCrash() {
    Native().CallStatic("crashTest");
}

}  // namespace Tessaro::HyperCasual
