/*
 * Remembers when the application first started and, during that universal calendar day, maps
 * advert revenue to a small integer. The constructor loads or creates the stored date, on which
 * IsDay0 bases its answer. The first purchase or subscription that day sets a persistent flag, and
 * either flag ends further value updates.
 */
#include "sdk/ConversionReporter.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "engine/core/EventLog.h"
#include "engine/io/Settings.h"
#include "sdk/Log.h"
#include "sdk/UtcClock.h"

namespace Tessaro::HyperCasual {
using Utils::Log;

namespace {

constexpr int64_t kTicksMask = 0x3FFFFFFFFFFFFFFFLL;
constexpr int64_t kTicksPerDay = 864000000000LL;
constexpr int64_t kMaxTicks = 3155378975999999999LL;  // 9999-12-31 23:59:59.9999999
constexpr uint64_t kKindUniversal = 1ull << 62;

int64_t DayOf(int64_t ticks) {
    return ticks / kTicksPerDay;
}

// Universal ticks of a local time given in ticks, by the machine's time zone at that time.
int64_t LocalToUniversal(int64_t localTicks) {
    // Finds the zone offset by reading one set of clock fields twice: gmtime_r splits the local
    // time as if it were universal, and mktime reads the same fields as local. In a UTC+2 zone,
    // 12:00 comes back as 10:00, a difference of -7200 seconds. Adding that to the original ticks
    // keeps the fraction of a second.
    int64_t seconds = (localTicks - UtcClock::kUnixEpochTicks) / UtcClock::kTicksPerSecond;
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm broken{};
    if (!gmtime_r(&t, &broken)) return localTicks;
    // Makes mktime work out daylight saving for that date; the 0 left by gmtime_r would claim
    // standard time.
    broken.tm_isdst = -1;
    std::time_t universal = std::mktime(&broken);
    if (universal == static_cast<std::time_t>(-1)) return localTicks;
    int64_t shifted =
        localTicks + (static_cast<int64_t>(universal) - seconds) * UtcClock::kTicksPerSecond;
    return shifted < 0 ? 0 : shifted > kMaxTicks ? kMaxTicks : shifted;
}

}  // namespace

ConversionReporter::ConversionReporter() {
    instance_ = this;
    if (Engine::Settings::HasKey(kFirstStartDateKey)) {
        firstStartDate = FromStored(Engine::Settings::GetString(kFirstStartDateKey));
        Log::Info("ConversionReporter :: ConversionReporter :: NOT FIRST DATE :: " +
                  FormatTicks(*firstStartDate));
    } else {
        firstStartDate = UtcClock::NowTicks();
        Engine::Settings::SetString(kFirstStartDateKey, ToStored(*firstStartDate));
        Log::Info("ConversionReporter :: ConversionReporter :: VEL_FIRST_START_DATE :: " +
                  FormatTicks(*firstStartDate));
    }
}

ConversionReporter::~ConversionReporter() {
    // A newer reporter may have taken the slot; destroying the older one must not unregister it.
    if (instance_ == this) instance_ = nullptr;
}

std::string ConversionReporter::ToStored(int64_t universalTicks) {
    return std::to_string(
        static_cast<int64_t>(static_cast<uint64_t>(universalTicks) | kKindUniversal));
}

int64_t ConversionReporter::FromStored(const std::string& text) {
    std::string_view s = text;
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    // from_chars does not accept a leading plus sign.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    int64_t binary = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), binary);
    if (ec != std::errc() || end != s.data() + s.size()) binary = 0;
    // Shifted as unsigned so that kinds 2 and 3, which make the number negative, do not smear the
    // sign bit.
    uint64_t kind = static_cast<uint64_t>(binary) >> 62;
    int64_t ticks = binary & kTicksMask;
    if (kind >= 2) {
        // A local time is kept by its universal ticks, which may have wrapped below zero.
        if (ticks > kTicksMask - kTicksPerDay) ticks -= kTicksMask + 1;
        if (ticks < 0) ticks = 0;
    }
    if (ticks > kMaxTicks) {
        Log::Warning(
            "ConversionReporter :: ConversionReporter :: the stored first-start date is "
            "out of range; it counts as the earliest date");
        return 0;
    }
    return kind == 0 ? LocalToUniversal(ticks) : ticks;
}

std::string ConversionReporter::FormatTicks(int64_t ticks) {
    using namespace std::chrono;
    int64_t days = DayOf(ticks) - DayOf(UtcClock::kUnixEpochTicks);
    int64_t secondOfDay = (ticks % kTicksPerDay) / UtcClock::kTicksPerSecond;
    year_month_day date{sys_days{std::chrono::days{days}}};
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02dZ", int(date.year()),
                  unsigned(date.month()), unsigned(date.day()), int(secondOfDay / 3600),
                  int(secondOfDay / 60 % 60), int(secondOfDay % 60));
    return text;
}

bool ConversionReporter::IsDay0() const {
    if (!firstStartDate) return false;
    int64_t now = UtcClock::NowTicks();
    Log::Info("ConversionReporter :: IsDay0 :: " + FormatTicks(*firstStartDate).substr(0, 10) +
              " :: " + FormatTicks(now).substr(0, 10));
    // Compares calendar days, not elapsed hours: after a first start at 23:50Z, day 0 lasts ten
    // minutes.
    return DayOf(*firstStartDate) == DayOf(now);
}

int ConversionReporter::GetConversionValue(float r) {
    // The bands are computed in single precision, rounding halves to the even integer (the
    // default rounding mode).
    if (!(r >= 0.0f)) return 0;  // negative, or not a number
    if (r <= 0.1f) return static_cast<int>(std::nearbyint(r * 100.0f));
    // The bands meet without a step down: 0.1 gives 10, 0.5 gives 19 + 11 = 30, 0.9 gives 39 + 11
    // = 50, and 1.5 gives 5 + 51 = 56.
    if (r <= 0.9f) return static_cast<int>(std::nearbyint((r - 0.12f) * 50.0f)) + 11;
    if (r < 1.95f) return static_cast<int>(std::nearbyint((r - 1.0f) * 10.0f)) + 51;
    return 61;
}

void ConversionReporter::UpdateConversionValue(float revenue) {
    if (!IsDay0() || Engine::Settings::HasKey(kHavePurchaseKey) ||
        Engine::Settings::HasKey(kHaveSubscriptionKey))
        return;
    lastValue_ = GetConversionValue(revenue);
    Engine::EventLog::Write("conversion_value", {{"revenue", revenue}, {"value", *lastValue_}});
}

void ConversionReporter::IapPurchased() {
    // The two flags exclude each other: whichever is set first blocks the other.
    if (IsDay0() && !Engine::Settings::HasKey(kHaveSubscriptionKey))
        Engine::Settings::SetInt(kHavePurchaseKey, 1);
}

void ConversionReporter::SubscriptionPurchased() {
    if (IsDay0() && !Engine::Settings::HasKey(kHavePurchaseKey))
        Engine::Settings::SetInt(kHaveSubscriptionKey, 1);
}

}  // namespace Tessaro::HyperCasual
