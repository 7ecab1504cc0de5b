/*
 * Turns a request for a vibration into a count and a log entry. Selection, Light and Medium all go
 * through Impulse, which bumps that kind's slot in a shared array and writes the event; Count and
 * ResetCounts work on the same slots.
 */
#include "platform/Haptics.h"

#include <array>
#include <atomic>

#include "engine/core/EventLog.h"

namespace Platform {
namespace {
// Indexed by the value of Kind, so a new kind needs a larger array as well as a case in Name.
std::array<std::atomic<int64_t>, 3> counts{};

const char* Name(Haptics::Kind kind) {
    switch (kind) {
        case Haptics::Kind::Selection:
            return "selection";
        case Haptics::Kind::Light:
            return "light";
        case Haptics::Kind::Medium:
            return "medium";
    }
    return "unknown";
}
}  // namespace

void Haptics::Selection() {
    Impulse(Kind::Selection);
}
void Haptics::Light() {
    Impulse(Kind::Light);
}
void Haptics::Medium() {
    Impulse(Kind::Medium);
}

void Haptics::Impulse(Kind kind) {
    counts[size_t(kind)].fetch_add(1, std::memory_order_relaxed);
    Engine::EventLog::Write("haptic", {{"kind", Name(kind)}});
}

int64_t Haptics::Count(Kind kind) {
    return counts[size_t(kind)].load(std::memory_order_relaxed);
}

void Haptics::ResetCounts() {
    for (auto& c : counts) c.store(0, std::memory_order_relaxed);
}

}  // namespace Platform
