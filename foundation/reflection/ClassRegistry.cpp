/*
 * Looks classes up by name and lists them by category in a stable order. Registration writes to
 * two places: an ordered list of names per category, guarded by a mutex here, and the engine's
 * type table, which holds the class data. Category listing reads the names first and then resolves
 * each one through that table.
 */
#include "foundation/reflection/ClassRegistry.h"

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <mutex>

#include "foundation/exceptions/Exceptions.h"

namespace Talvane::Reflection {
namespace {
struct Ordered {
    std::mutex mutex;
    std::map<std::string, std::vector<std::string>, std::less<>> namesByCategory;
};
Ordered& ordered() {
    static Ordered o;  // registrations run during static initialisation
    return o;
}

// Turns each "::" into a dot, so "A::B" becomes "A.B"; a single colon is kept.
std::string Dotted(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') {
            out += '.';
            ++i;
        } else {
            out += name[i];
        }
    }
    return out;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}
}  // namespace

std::string FullName(std::type_index type) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    // When demangling fails, the raw type name is used instead.
    std::string name = status == 0 && demangled ? demangled : type.name();
    // The demangler allocates its buffer with malloc, so it must be freed here, after the copy;
    // freeing null does nothing.
    std::free(demangled);
    return Dotted(name);
}

std::string FullName(const std::type_info& type) {
    return FullName(std::type_index(type));
}

const Engine::TypeInfo* FindType(std::string_view name) {
    std::string_view typeName = name;
    bool hasModule = false;
    // Only a comma outside template brackets separates the module part.
    int depth = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        // In "Map<A, B>, Core" the first comma is at depth 1 and is passed over; the second is at
        // depth 0 and ends the type name at "Map<A, B>".
        if (c == '<' || c == '[') ++depth;
        if (c == '>' || c == ']') --depth;
        if (c == ',' && depth == 0) {
            typeName = name.substr(0, i);
            hasModule = true;
            break;
        }
    }
    typeName = Trim(typeName);
    if (typeName.empty()) return nullptr;
    // A backtick or an angle bracket marks a generic name.
    bool generic = typeName.find('`') != std::string_view::npos ||
                   typeName.find('<') != std::string_view::npos;
    if (generic && !hasModule) {
        Exceptions::Throw(ArgumentException(
            "Invalid type name exception for type '" + std::string(typeName) +
            "'. Generic types names are required to have assembly name specified"));
        // Reached when the exception policy does not throw.
        return nullptr;
    }
    // The name is tried as written first; the dotted spelling is only a fallback.
    if (auto* t = Engine::TypeRegistry::Find(typeName)) return t;
    return Engine::TypeRegistry::Find(Dotted(typeName));
}

std::vector<const Engine::TypeInfo*> TypesInCategory(std::string_view category) {
    std::vector<std::string> names;
    {
        Ordered& o = ordered();
        std::lock_guard lock(o.mutex);
        auto it = o.namesByCategory.find(category);
        // Copied so that the lock is released before the engine's table is asked.
        if (it != o.namesByCategory.end()) names = it->second;
    }
    std::vector<const Engine::TypeInfo*> out;
    for (const auto& n : names) {
        const Engine::TypeInfo* t = Engine::TypeRegistry::Find(n);
        // Find also answers to former names, and a class may have been registered again under
        // another category; both are left out here.
        if (t && t->name == n && t->category == category) out.push_back(t);
    }
    return out;
}

void RegisterClass(Engine::TypeInfo info) {
    {
        Ordered& o = ordered();
        std::lock_guard lock(o.mutex);
        auto& list = o.namesByCategory[info.category];
        bool known = false;
        for (const auto& n : list) known = known || n == info.name;
        // Registering a name again keeps its first position in the list.
        if (!known) list.push_back(info.name);
    }
    Engine::TypeRegistry::Register(std::move(info));
}

}  // namespace Talvane::Reflection
