/*
 * Turns consent kinds and statuses into text and checks stored numbers before they become
 * statuses. SingleName is the base for kinds: both the single-kind test and the text of
 * combinations rest on it.
 */
#include "privacy/ConsentType.h"

namespace Talvane::Privacy {
namespace {
const char* SingleName(ConsentType type) {
    switch (type) {
        case ConsentType::PrivacyPolicy:
            return "PrivacyPolicy";
        case ConsentType::Analytics:
            return "Analytics";
        case ConsentType::Profiling:
            return "Profiling";
        case ConsentType::AdvertisingIdentifier:
            return "AdvertisingIdentifier";
        case ConsentType::Over16YearsOld:
            return "Over16YearsOld";
        default:
            return nullptr;
    }
}
}  // namespace

bool IsSingleConsentType(ConsentType type) {
    return SingleName(type) != nullptr;
}

std::string ToString(ConsentType type) {
    auto value = static_cast<int32_t>(type);
    if (type == ConsentType::None) return "None";
    if (type == ConsentType::All) return "All";
    // One bit outside All (31) turns the whole value into a number: 33, which is 32 + 1, gives
    // "33" and not "PrivacyPolicy".
    if (value & ~static_cast<int32_t>(ConsentType::All)) return std::to_string(value);
    std::string out;
    // Names follow the array's order: 6 gives "Analytics, Profiling". A kind added to the array
    // needs a case in SingleName too, because a null name must not be appended.
    for (ConsentType single : SingleConsentTypes) {
        if (!Contains(type, single)) continue;
        if (!out.empty()) out += ", ";
        out += SingleName(single);
    }
    return out;
}

std::string ToString(ConsentStatus status) {
    switch (status) {
        case ConsentStatus::Unknown:
            return "Unknown";
        case ConsentStatus::Granted:
            return "Granted";
        case ConsentStatus::Denied:
            return "Denied";
    }
    return std::to_string(static_cast<int32_t>(status));
}

std::optional<ConsentStatus> ConsentStatusFromInt(int64_t value) {
    // The bounds are the lowest and highest ConsentStatus values and must change with the
    // enumeration.
    if (value < 0 || value > 2) return std::nullopt;
    return static_cast<ConsentStatus>(value);
}

}  // namespace Talvane::Privacy
