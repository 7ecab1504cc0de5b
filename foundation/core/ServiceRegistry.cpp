/*
 * Keeps one process-wide table of services and interfaces behind a mutex. Registrars fill it, and
 * start-up code reads it through a snapshot or a lookup.
 */
#include "foundation/core/ServiceRegistry.h"

#include <deque>
#include <mutex>

namespace Talvane::Initialization {
namespace {
struct Table {
    std::mutex mutex;
    std::vector<ServiceInfo> services;
    std::deque<ServiceInterfaceInfo> interfaces;  // handed-out pointers stay valid
};
// Built on first use, so registrars in different source files can run in whatever order their
// statics are initialised.
Table& table() {
    static Table t;  // filled during static initialisation
    return t;
}
}  // namespace

void ServiceRegistry::RegisterInterface(ServiceInterfaceInfo info) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    for (auto& i : t.interfaces) {
        if (i.type == info.type) {
            i = std::move(info);
            return;
        }
    }
    t.interfaces.push_back(std::move(info));
}

void ServiceRegistry::RegisterService(ServiceInfo info) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    for (auto& s : t.services) {
        // A repeated name replaces the entry in place, so it keeps its original position in the
        // registration order.
        if (s.name == info.name) {
            s = std::move(info);
            return;
        }
    }
    t.services.push_back(std::move(info));
}

std::vector<ServiceInfo> ServiceRegistry::Services() {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    // Copied under the lock, so the caller can iterate freely; later registrations do not appear
    // in it.
    return t.services;
}

const ServiceInterfaceInfo* ServiceRegistry::FindInterface(std::type_index type) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    for (const auto& i : t.interfaces)
        if (i.type == type) return &i;
    return nullptr;
}

const ServiceInterfaceInfo* ServiceRegistry::FindInterface(std::string_view name) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    for (const auto& i : t.interfaces)
        if (i.name == name) return &i;
    return nullptr;
}

}  // namespace Talvane::Initialization
