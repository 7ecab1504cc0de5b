/*
 * Names and prints bridge values, and reads or chains the results of calls. The typed readers
 * answer nullopt or null for a failed result and for a value of another kind, so callers need no
 * separate check of ok(). A chain moves on only through a live object: a failure is handed along
 * unchanged, and a value that is no object becomes a NullObject failure.
 */
#include "platform/NativeValue.h"

#include <cstdio>

#include "platform/NativeBridge.h"
#include "platform/NativeObject.h"

namespace Platform {
namespace {
std::string NotAnObject(const NativeValue& v) {
    // Asking KindName rather than the index catches both forms of null: the empty value and an
    // object pointer that holds nothing.
    if (std::string_view(KindName(v)) == "null") return "a null object";
    return std::string(KindName(v)) + " " + Describe(v) + ", not an object";
}
}  // namespace

const char* KindName(const NativeValue& v) {
    // The cases are positions in the NativeValue variant, so reordering its types means changing
    // this switch and the one in Describe.
    switch (v.index()) {
        case 0:
            return "null";
        case 1:
            return "bool";
        case 2:
            return "int";
        case 3:
            return "double";
        case 4:
            return "string";
        case 5:
            return std::get<NativeObjectPtr>(v) ? "object" : "null";
    }
    return "?";
}

std::string Describe(const NativeValue& v) {
    switch (v.index()) {
        case 1:
            return std::get<bool>(v) ? "true" : "false";
        case 2:
            return std::to_string(std::get<int64_t>(v));
        case 3: {
            char buf[32];
            // %g keeps six significant digits: 0.5 prints as 0.5, 1234567.0 as 1.23457e+06.
            std::snprintf(buf, sizeof buf, "%g", std::get<double>(v));
            return buf;
        }
        case 4: {
            // Measured in bytes: 80 stay whole, while 81 are cut to 77 plus three dots, 80 again
            // inside the quotes.
            const auto& s = std::get<std::string>(v);
            // Logs only need to recognise the text; a long one is cut.
            if (s.size() > 80) return "\"" + s.substr(0, 77) + "...\"";
            return "\"" + s + "\"";
        }
        case 5:
            if (auto& o = std::get<NativeObjectPtr>(v)) return "<" + o->className() + ">";
            return "null";
    }
    return "null";
}

const char* ToString(NativeError e) {
    switch (e) {
        case NativeError::None:
            return "None";
        case NativeError::ClassNotFound:
            return "ClassNotFound";
        case NativeError::MethodNotFound:
            return "MethodNotFound";
        case NativeError::FieldNotFound:
            return "FieldNotFound";
        case NativeError::BadArguments:
            return "BadArguments";
        case NativeError::NullObject:
            return "NullObject";
        case NativeError::Failed:
            return "Failed";
    }
    return "?";
}

std::optional<bool> NativeResult::AsBool() const {
    if (ok())
        if (auto* b = std::get_if<bool>(&value)) return *b;
    return std::nullopt;
}

std::optional<int64_t> NativeResult::AsInt() const {
    if (ok())
        if (auto* i = std::get_if<int64_t>(&value)) return *i;
    return std::nullopt;
}

std::optional<double> NativeResult::AsDouble() const {
    if (!ok()) return std::nullopt;
    if (auto* d = std::get_if<double>(&value)) return *d;
    // Integers widen to double here, but AsInt does not go the other way: a stored 3.0 gives it
    // nullopt.
    if (auto* i = std::get_if<int64_t>(&value)) return static_cast<double>(*i);
    return std::nullopt;
}

std::optional<std::string> NativeResult::AsString() const {
    if (ok())
        if (auto* s = std::get_if<std::string>(&value)) return *s;
    return std::nullopt;
}

NativeResult NativeResult::Call(std::string_view method, const NativeArgs& args) const {
    // Not reported again here, so a later step of the chain is not blamed for an earlier failure.
    if (!ok()) return *this;
    if (auto o = AsObject()) return o->Call(method, args);
    return NativeBridge::Report(Fail(NativeError::NullObject, "called on " + NotAnObject(value)),
                                "(no object)", method);
}

NativeResult NativeResult::Get(std::string_view field) const {
    if (!ok()) return *this;
    if (auto o = AsObject()) return o->Get(field);
    return NativeBridge::Report(Fail(NativeError::NullObject, "read on " + NotAnObject(value)),
                                "(no object)", field);
}

bool NativeResult::IsNull() const {
    // A result made by Fail also carries an empty value; without this check it would pass for a
    // genuine null answer.
    if (!ok()) return false;
    if (std::holds_alternative<std::monostate>(value)) return true;
    auto* o = std::get_if<NativeObjectPtr>(&value);
    return o && !*o;
}

NativeObjectPtr NativeResult::AsObject() const {
    if (ok())
        if (auto* o = std::get_if<NativeObjectPtr>(&value)) return *o;
    return nullptr;
}

}  // namespace Platform
