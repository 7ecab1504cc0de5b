/*
 * Keeps one process-wide table of type records and answers lookups by name or by C++ type.
 * Registrars fill it during static initialisation, and lookups take the same mutex. A replaced
 * record stays owned by the table, so a pointer handed out earlier remains valid.
 */
#include "engine/core/TypeRegistry.h"

#include <mutex>
#include <unordered_map>

namespace Engine {
namespace {
struct Table {
    std::mutex mutex;
    std::vector<std::unique_ptr<TypeInfo>> types;
    std::unordered_map<std::string, TypeInfo*> byName;  // current and former names
    std::unordered_map<std::type_index, TypeInfo*> byType;
};
Table& table() {
    static Table t;  // built on first use: registrations run during static initialisation
    return t;
}
}  // namespace

void TypeRegistry::Register(TypeInfo info) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    auto owned = std::make_unique<TypeInfo>(std::move(info));
    TypeInfo* p = owned.get();
    // The match may be on a former name of the older record. Its former names and type key are
    // removed so that they stop leading to the replaced class.
    if (auto it = t.byName.find(p->name); it != t.byName.end()) {
        TypeInfo* old = it->second;
        for (auto& n : old->formerNames) t.byName.erase(n);
        t.byType.erase(old->type);
    }
    t.byName[p->name] = p;
    for (auto& n : p->formerNames) t.byName.emplace(n, p);  // a current name wins
    // Records without a type carry typeid(void); indexing them would make them overwrite one
    // another.
    if (p->type != typeid(void)) t.byType[p->type] = p;
    t.types.push_back(std::move(owned));
}

const TypeInfo* TypeRegistry::Find(std::string_view name) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.byName.find(std::string(name));
    return it == t.byName.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::Find(std::type_index type) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.byType.find(type);
    return it == t.byType.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::All(std::string_view category) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    std::vector<const TypeInfo*> out;
    // Former names are keys too, so comparing the key with the record's own name lists a record
    // once. The order is the hash map's.
    for (auto& [name, p] : t.byName)
        if (name == p->name && (category.empty() || p->category == category)) out.push_back(p);
    return out;
}

}  // namespace Engine
