#pragma once
// Keeps the installation's first-start date and first-day purchase state, and turns the
// lifetime advert revenue of the first day into a conversion value (0 to 61) for the
// platform's advert-network attribution. That hook does nothing on this platform: the value
// goes to the event log ("conversion_value") and stays readable here.
//
// The first-start date is stored under "VEL_FIRST_START_DATE" as a 64-bit integer in text:
// 100-nanosecond ticks since 0001-01-01 in the low 62 bits and the kind of time in the top two
// (1: universal time, which is what this class writes; 2 and 3: a local time stored by its
// universal ticks; 0: a time of unspecified kind, read as local time).
//
// Created once by the facade's start; main thread.

#include <cstdint>
#include <optional>
#include <string>

namespace Tessaro::HyperCasual {

class ConversionReporter {
public:
    static constexpr const char* kFirstStartDateKey = "VEL_FIRST_START_DATE";
    static constexpr const char* kHavePurchaseKey = "VEL_HAVE_PURCHASE";
    static constexpr const char* kHaveSubscriptionKey = "VEL_HAVE_SUBSCRIPTION";

    // The reporter created last, while it lives.
    static ConversionReporter* Instance() { return instance_; }

    ConversionReporter();
    ~ConversionReporter();
    ConversionReporter(const ConversionReporter&) = delete;
    ConversionReporter& operator=(const ConversionReporter&) = delete;

    // Universal ticks of the first start; absent only when none could be made.
    std::optional<int64_t> firstStartDate;

    void UpdateConversionValue(float revenue);
    void IapPurchased();
    void SubscriptionPurchased();
    static int GetConversionValue(float revenue);
    bool IsDay0() const;

    // The value last given to the platform's hook.
    std::optional<int> lastConversionValue() const { return lastValue_; }

    // The stored form and back. FromStored answers the earliest date (ticks 0) for a value
    // that is not a date (unparsable text, ticks beyond 9999-12-31).
    static std::string ToStored(int64_t universalTicks);
    static int64_t FromStored(const std::string& text);
    // "2024-05-01 12:34:56Z".
    static std::string FormatTicks(int64_t universalTicks);

private:
    static inline ConversionReporter* instance_ = nullptr;
    std::optional<int> lastValue_;
};

}  // namespace Tessaro::HyperCasual
