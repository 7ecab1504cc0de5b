#pragma once
// The consent kinds (flags: a value may combine several) and the answer a kind can have.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Talvane::Privacy {

enum class ConsentType : int32_t {
    None = 0,
    PrivacyPolicy = 1,  // acceptance of the privacy policy and terms of service
    Analytics = 2,      // analytics and attribution data collection
    Profiling = 4,      // personalised messaging and profiling
    AdvertisingIdentifier = 8,
    Over16YearsOld = 16,  // the user declares being over sixteen
    All = 31,
};

enum class ConsentStatus : int32_t { Unknown = 0, Granted = 1, Denied = 2 };

constexpr ConsentType operator|(ConsentType a, ConsentType b) {
    return static_cast<ConsentType>(static_cast<int32_t>(a) | static_cast<int32_t>(b));
}
constexpr ConsentType operator&(ConsentType a, ConsentType b) {
    return static_cast<ConsentType>(static_cast<int32_t>(a) & static_cast<int32_t>(b));
}
constexpr ConsentType operator~(ConsentType a) {
    return static_cast<ConsentType>(~static_cast<int32_t>(a) &
                                    static_cast<int32_t>(ConsentType::All));
}
constexpr ConsentType& operator|=(ConsentType& a, ConsentType b) {
    return a = a | b;
}
// Every kind of `part` is in `whole`.
constexpr bool Contains(ConsentType whole, ConsentType part) {
    return (whole & part) == part;
}
constexpr bool Intersects(ConsentType a, ConsentType b) {
    return (a & b) != ConsentType::None;
}

// The single kinds, in the enumeration's value order.
inline constexpr std::array<ConsentType, 5> SingleConsentTypes = {
    ConsentType::PrivacyPolicy, ConsentType::Analytics, ConsentType::Profiling,
    ConsentType::AdvertisingIdentifier, ConsentType::Over16YearsOld};

// A value naming exactly one kind.
bool IsSingleConsentType(ConsentType type);

// "PrivacyPolicy"; a combination as "PrivacyPolicy, Analytics"; "None", "All"; bits outside the
// kinds as their number.
std::string ToString(ConsentType type);
// "Unknown", "Granted", "Denied"; another value as its number.
std::string ToString(ConsentStatus status);

// A stored number as a status: absent for a value outside the enumeration.
std::optional<ConsentStatus> ConsentStatusFromInt(int64_t value);

}  // namespace Talvane::Privacy
