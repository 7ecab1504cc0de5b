#pragma once
// An object on the native side of the bridge: a stand-in's instance, an array, or a proxy the
// game hands over (a listener). The game holds it as a NativeObjectPtr; dropping the last
// pointer releases the native handle.

#include <memory>
#include <string>
#include <string_view>

#include "platform/NativeValue.h"

namespace Platform {

class NativeObject : public std::enable_shared_from_this<NativeObject> {
public:
    explicit NativeObject(std::string className) : className_(std::move(className)) {}
    virtual ~NativeObject() = default;
    NativeObject(const NativeObject&) = delete;
    NativeObject& operator=(const NativeObject&) = delete;

    // The full class name the object was made from ("java.util.Locale").
    const std::string& className() const { return className_; }

    // Calls a method of the object. Never throws: an unknown method, wrong arguments or an
    // error raised by the native side come back as a failed result (logged once per kind).
    // Any thread; the object itself decides what it does about concurrent callers.
    NativeResult Call(std::string_view method, const NativeArgs& args = {});
    template <class... T, std::enable_if_t<kLooseArgs<T...>, int> = 0>
    NativeResult Call(std::string_view method, T&&... args) {
        return Call(method, Args(std::forward<T>(args)...));
    }
    // Reads a field of the object.
    NativeResult Get(std::string_view field);

protected:
    // What a call does. The default looks the method up in the registered class of
    // className(); proxies and other objects without a declared class override these.
    virtual NativeResult Invoke(std::string_view method, const NativeArgs& args);
    virtual NativeResult ReadField(std::string_view field);

private:
    std::string className_;
};

}  // namespace Platform
