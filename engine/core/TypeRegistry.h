#pragma once
// Classes looked up by name: components for content files, and (through the same table) the
// framework's services and configuration types. A class can keep former names so that old
// files and configurations still find it.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace Engine {

class Component;

struct TypeInfo {
    std::string name;                      // the name files use ("BoxCollider", "Talvane::…")
    std::vector<std::string> formerNames;  // still accepted when reading
    std::type_index type = typeid(void);
    // Exactly one of these is set: components are made by the first, other classes by the
    // second (the caller knows the base type it asked for).
    std::function<std::unique_ptr<Component>()> createComponent;
    std::function<std::shared_ptr<void>()> createObject;
    std::string category;  // "component", "service", "config", …
};

class TypeRegistry {
public:
    // Registers a type; a second registration of the same name replaces the first.
    static void Register(TypeInfo info);
    // By current or former name.
    static const TypeInfo* Find(std::string_view name);
    static const TypeInfo* Find(std::type_index type);
    static std::vector<const TypeInfo*> All(std::string_view category = {});
};

template <class T>
struct ComponentRegistrar {
    explicit ComponentRegistrar(std::string name, std::vector<std::string> former = {}) {
        TypeInfo info;
        info.name = std::move(name);
        info.formerNames = std::move(former);
        info.type = typeid(T);
        info.createComponent = [] { return std::unique_ptr<Component>(new T()); };
        info.category = "component";
        TypeRegistry::Register(std::move(info));
    }
};

}  // namespace Engine

// In one .cpp per component type: registers it under its name for content files.
#define BILLOW_CONCAT_INNER(a, b) a##b
#define BILLOW_CONCAT(a, b) BILLOW_CONCAT_INNER(a, b)
#define BILLOW_COMPONENT_NAMED(Type, Name)                                                         \
    static const ::Engine::ComponentRegistrar<Type> BILLOW_CONCAT(billowRegistrar_, __COUNTER__) { \
        Name                                                                                       \
    }
#define BILLOW_COMPONENT(Type) BILLOW_COMPONENT_NAMED(Type, #Type)
