/*
 * Keeps the device's culture and region in two values shared by the whole program. Initialize
 * fills them from Java's default locale; before that, and after Reset, they are the invariant
 * culture and the engine's default country. A culture is taken only when ICU lists its locale.
 */
#include "privacy/SystemLocaleProvider.h"

#include <unicode/locid.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "engine/io/Application.h"
#include "platform/NativeClass.h"

namespace Talvane::Privacy {
namespace {
CultureInfo& culture() {
    static CultureInfo c = CultureInfo::InvariantCulture();
    return c;
}
// Until asked, the region of the runtime's own culture.
RegionInfo& region() {
    static RegionInfo r{Engine::Application::defaultLocale().country};
    return r;
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}
std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// Whether the runtime has data for this locale ("de_AT", "de").
bool Known(const std::string& name) {
    // The match is exact, so callers must pass ICU's form: lower-case language, underscore,
    // upper-case country.
    int32_t count = 0;
    const icu::Locale* available = icu::Locale::getAvailableLocales(count);
    for (int32_t i = 0; i < count; ++i)
        if (name == available[i].getName()) return true;
    return false;
}

std::string Text(const Platform::NativeResult& result, const char* what) {
    if (!result)
        throw std::runtime_error(std::string("java.util.Locale ") + what + ": " + result.message);
    return result.AsString().value_or("");
}
}  // namespace

const CultureInfo& SystemLocaleProvider::Culture() {
    return culture();
}

const RegionInfo& SystemLocaleProvider::Region() {
    return region();
}

CultureInfo SystemLocaleProvider::CultureFor(const std::string& language,
                                             const std::string& country) {
    std::string lang = Lower(language), ctry = Upper(country);
    // Narrows step by step: "de" and "at" give "de-AT" if ICU lists "de_AT", otherwise "de",
    // otherwise the invariant culture.
    if (!ctry.empty() && Known(lang + "_" + ctry)) return {lang + "-" + ctry, lang};
    if (!lang.empty() && Known(lang)) return {lang, lang};
    return CultureInfo::InvariantCulture();
}

void SystemLocaleProvider::Initialize() {
    Platform::NativeResult locale =
        Platform::NativeClass("java.util.Locale").CallStatic("getDefault");
    // Both texts are read before either value is assigned, so a failing call throws and leaves
    // culture and region as they were.
    std::string country = Text(locale.Call("getCountry"), "getCountry");
    std::string language = Text(locale.Call("getLanguage"), "getLanguage");
    // The country is kept even when the culture falls back to the language alone or to the
    // invariant one.
    region() = RegionInfo{Upper(country)};
    culture() = CultureFor(language, country);
}

void SystemLocaleProvider::Reset() {
    culture() = CultureInfo::InvariantCulture();
    region() = RegionInfo{Engine::Application::defaultLocale().country};
}

}  // namespace Talvane::Privacy
