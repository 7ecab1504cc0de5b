#pragma once
// The device's language and region, read once from the platform's default locale
// ("java.util.Locale": getDefault, getLanguage, getCountry) when the application starts.
//
// The culture is language-country when the runtime knows that combination ("de-AT"), else the
// language alone ("de" for a German speaker in Japan); before Initialize, and when the platform
// cannot be asked, it is the culture-independent one. Main thread.

#include <string>

namespace Talvane::Privacy {

struct CultureInfo {
    std::string Name;                      // "de-AT", "de"; empty for the invariant culture
    std::string TwoLetterISOLanguageName;  // "de"; "iv" for the invariant culture
    static CultureInfo InvariantCulture() { return {"", "iv"}; }
    bool operator==(const CultureInfo&) const = default;
};

struct RegionInfo {
    std::string TwoLetterISORegionName;  // "AT"
    bool operator==(const RegionInfo&) const = default;
};

class SystemLocaleProvider {
public:
    static const CultureInfo& Culture();
    static const RegionInfo& Region();

    // Asks the platform. Throws std::runtime_error when the platform's calls fail; the values
    // kept until then stay.
    static void Initialize();
    // Back to the values before Initialize (tests).
    static void Reset();

    // The culture for a language and country, as Initialize chooses it.
    static CultureInfo CultureFor(const std::string& language, const std::string& country);
};

}  // namespace Talvane::Privacy
