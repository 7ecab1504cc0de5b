#pragma once
// What the bridge knows about one native class: its constructor, static methods and fields,
// and the methods and fields of its objects. Built with NativeClassBuilder, immutable once
// registered, so lookups need no lock beyond the registry's.

#include <functional>
#include <map>
#include <string>

#include "platform/NativeValue.h"

namespace Platform {

class NativeObject;

struct NativeClassDef {
    using StaticMethod = std::function<NativeResult(const NativeArgs&)>;
    using StaticField = std::function<NativeResult()>;
    using Method = std::function<NativeResult(NativeObject& self, const NativeArgs&)>;
    using Field = std::function<NativeResult(NativeObject& self)>;

    std::string name;
    StaticMethod constructor;  // empty: the class cannot be made with New
    std::map<std::string, StaticMethod, std::less<>> staticMethods;
    std::map<std::string, StaticField, std::less<>> staticFields;
    std::map<std::string, Method, std::less<>> methods;
    std::map<std::string, Field, std::less<>> fields;
};

}  // namespace Platform
