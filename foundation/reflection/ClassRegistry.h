#pragma once
// The framework's class lookup. Classes are kept in the engine's type table (shared with the
// component registry) under their full dotted names ("Talvane.Assets.AssetsService") with their
// former names, and in registration order per category, because some callers (logger loaders,
// services) need a stable discovery order that a hash table does not give.
//
// A class registered under a category is created as a pointer to that category's base: the
// `void` pointer that the engine's table hands out always points at the `Base` sub-object, so
// it may only be cast back to that `Base`. CreateInstance checks the category for that reason.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "engine/core/TypeRegistry.h"

namespace Talvane::Reflection {

// The demangled C++ name of a type written with dots ("Talvane.FilteredLogger.Logger").
std::string FullName(const std::type_info& type);
std::string FullName(std::type_index type);

// By full name or former name. Accepts "Name, Module" (the module part is ignored) and C++
// spellings with "::". A generic name without a module part is refused through the framework's
// exception policy. Absent when no class has that name.
const Engine::TypeInfo* FindType(std::string_view name);

// Classes of one category in registration order.
std::vector<const Engine::TypeInfo*> TypesInCategory(std::string_view category);

// Registers a class in the engine's table and in the ordered list of its category.
void RegisterClass(Engine::TypeInfo info);

template <class Base>
std::shared_ptr<Base> CreateInstance(const Engine::TypeInfo* type, std::string_view category) {
    if (!type || type->category != category || !type->createObject) return nullptr;
    return std::static_pointer_cast<Base>(type->createObject());
}

template <class T, class Base>
struct ClassRegistrar {
    static_assert(std::is_base_of_v<Base, T>);
    static_assert(std::is_default_constructible_v<T>,
                  "registered classes are made without arguments");
    ClassRegistrar(std::string name, std::string category, std::vector<std::string> former = {}) {
        Engine::TypeInfo info;
        info.name = std::move(name);
        info.formerNames = std::move(former);
        info.type = typeid(T);
        info.category = std::move(category);
        info.createObject = [] {
            std::shared_ptr<Base> object = std::make_shared<T>();
            return std::shared_ptr<void>(object, object.get());
        };
        RegisterClass(std::move(info));
    }
};

}  // namespace Talvane::Reflection

#define TALVANE_CONCAT_INNER(a, b) a##b
#define TALVANE_CONCAT(a, b) TALVANE_CONCAT_INNER(a, b)
// In a .cpp: registers `Type` (made as a `Base`) under `Name` in `Category`, with former names.
#define TALVANE_REGISTER_CLASS(Type, Base, Name, Category, ...)                    \
    static const ::Talvane::Reflection::ClassRegistrar<Type, Base> TALVANE_CONCAT( \
        talvaneRegistrar_, __COUNTER__) {                                          \
        Name, Category, {                                                          \
            __VA_ARGS__                                                            \
        }                                                                          \
    }
