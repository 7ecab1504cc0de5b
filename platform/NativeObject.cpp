/*
 * Runs calls and field reads by name on an object. The public Call and Get put the virtual Invoke
 * or ReadField inside internal::Guarded and report the result, so an override only has to answer.
 */
#include "platform/NativeObject.h"

#include "platform/NativeBridge.h"
#include "platform/internal/NativeBinding.h"

namespace Platform {

NativeResult NativeObject::Call(std::string_view method, const NativeArgs& args) {
    return NativeBridge::Report(internal::Guarded([&] { return Invoke(method, args); }), className_,
                                method);
}

NativeResult NativeObject::Get(std::string_view field) {
    return NativeBridge::Report(internal::Guarded([&] { return ReadField(field); }), className_,
                                field);
}

NativeResult NativeObject::Invoke(std::string_view method, const NativeArgs& args) {
    // Looked up on each call, so a class unregistered since the object was made answers
    // MethodNotFound; the local pointer keeps the definition alive while the method runs.
    auto def = NativeBridge::Find(className_);
    if (def) {
        auto it = def->methods.find(method);
        if (it != def->methods.end()) return it->second(*this, args);
    }
    return NativeResult::Fail(NativeError::MethodNotFound, "no method of that name");
}

NativeResult NativeObject::ReadField(std::string_view field) {
    auto def = NativeBridge::Find(className_);
    if (def) {
        auto it = def->fields.find(field);
        if (it != def->fields.end()) return it->second(*this);
    }
    return NativeResult::Fail(NativeError::FieldNotFound, "no field of that name");
}

}  // namespace Platform
