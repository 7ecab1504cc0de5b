/*
 * Resolves a class name once, when the handle is made, then serves static calls, field reads and
 * construction from the definition it holds, without going back to the registry. The three calls
 * share one order: an empty handle answers ClassNotFound, a missing entry answers its own error,
 * and a stored function runs inside internal::Guarded. Successes and failures alike pass through
 * NativeBridge::Report, which hands the result back unchanged.
 */
#include "platform/NativeClass.h"

#include "platform/NativeBridge.h"
#include "platform/internal/NativeBinding.h"

namespace Platform {
namespace {
NativeResult NoClass(const std::string& name, std::string_view member) {
    return NativeBridge::Report(
        NativeResult::Fail(NativeError::ClassNotFound, "no native class of that name"), name,
        member);
}
}  // namespace

NativeClass::NativeClass(std::string_view name) : name_(name), def_(NativeBridge::Find(name)) {
    // Reported at lookup as well, so a missing class shows in the log even if nothing is
    // called through the handle.
    if (!def_) NoClass(name_, {});
}

NativeResult NativeClass::CallStatic(std::string_view method, const NativeArgs& args) const {
    if (!def_) return NoClass(name_, method);
    auto it = def_->staticMethods.find(method);
    if (it == def_->staticMethods.end())
        return NativeBridge::Report(
            NativeResult::Fail(NativeError::MethodNotFound, "no static method of that name"), name_,
            method);
    // A reference into the definition's map, not a copy; def_ shares ownership, so unregistering
    // the class during the call does not destroy the function.
    auto& fn = it->second;
    return NativeBridge::Report(internal::Guarded([&] { return fn(args); }), name_, method);
}

NativeResult NativeClass::GetStatic(std::string_view field) const {
    if (!def_) return NoClass(name_, field);
    auto it = def_->staticFields.find(field);
    if (it == def_->staticFields.end())
        return NativeBridge::Report(
            NativeResult::Fail(NativeError::FieldNotFound, "no static field of that name"), name_,
            field);
    auto& fn = it->second;
    return NativeBridge::Report(internal::Guarded([&] { return fn(); }), name_, field);
}

NativeResult NativeClass::New(const NativeArgs& args) const {
    if (!def_) return NoClass(name_, "<init>");
    // "<init>" takes the place of a member name, so constructor failures are logged under a key of
    // their own.
    if (!def_->constructor)
        return NativeBridge::Report(
            NativeResult::Fail(NativeError::MethodNotFound, "the class has no constructor"), name_,
            "<init>");
    return NativeBridge::Report(internal::Guarded([&] { return def_->constructor(args); }), name_,
                                "<init>");
}

}  // namespace Platform
