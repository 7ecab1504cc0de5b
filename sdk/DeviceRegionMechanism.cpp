/*
 * Asks the device's native utility for its three-letter country code and translates it to the
 * two-letter form by binary search in a constant table. A code that is missing or not in the table
 * comes out as "US", so callers cannot tell a fallback from a real American device.
 */
#include "sdk/DeviceRegionMechanism.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

#include "engine/core/TypeRegistry.h"
#include "platform/NativeClass.h"

namespace Tessaro::HyperCasual {
namespace {
// ISO 3166-1 alpha-3 to alpha-2, sorted by key. "SCG" and "TAJ" are older codes that devices
// still report (Serbia and Montenegro, Tajikistan).
constexpr std::array<std::pair<const char*, const char*>, 125> kCountries = {{
    {"AFG", "AF"}, {"ALB", "AL"}, {"ARE", "AE"}, {"ARG", "AR"}, {"ARM", "AM"}, {"AUS", "AU"},
    {"AUT", "AT"}, {"AZE", "AZ"}, {"BEL", "BE"}, {"BGD", "BD"}, {"BGR", "BG"}, {"BHR", "BH"},
    {"BIH", "BA"}, {"BLR", "BY"}, {"BLZ", "BZ"}, {"BOL", "BO"}, {"BRA", "BR"}, {"BRN", "BN"},
    {"CAN", "CA"}, {"CHE", "CH"}, {"CHL", "CL"}, {"CHN", "CN"}, {"COL", "CO"}, {"CRI", "CR"},
    {"CZE", "CZ"}, {"DEU", "DE"}, {"DNK", "DK"}, {"DOM", "DO"}, {"DZA", "DZ"}, {"ECU", "EC"},
    {"EGY", "EG"}, {"ESP", "ES"}, {"EST", "EE"}, {"ETH", "ET"}, {"FIN", "FI"}, {"FRA", "FR"},
    {"FRO", "FO"}, {"GBR", "GB"}, {"GEO", "GE"}, {"GRC", "GR"}, {"GRL", "GL"}, {"GTM", "GT"},
    {"HKG", "HK"}, {"HND", "HN"}, {"HRV", "HR"}, {"HUN", "HU"}, {"IDN", "ID"}, {"IND", "IN"},
    {"IRL", "IE"}, {"IRN", "IR"}, {"IRQ", "IQ"}, {"ISL", "IS"}, {"ISR", "IL"}, {"ITA", "IT"},
    {"JAM", "JM"}, {"JOR", "JO"}, {"JPN", "JP"}, {"KAZ", "KZ"}, {"KEN", "KE"}, {"KGZ", "KG"},
    {"KHM", "KH"}, {"KOR", "KR"}, {"KWT", "KW"}, {"LAO", "LA"}, {"LBN", "LB"}, {"LBY", "LY"},
    {"LIE", "LI"}, {"LKA", "LK"}, {"LTU", "LT"}, {"LUX", "LU"}, {"LVA", "LV"}, {"MAC", "MO"},
    {"MCO", "MC"}, {"MDV", "MV"}, {"MEX", "MX"}, {"MKD", "MK"}, {"MLT", "MT"}, {"MNE", "ME"},
    {"MNG", "MN"}, {"MYS", "MY"}, {"NGA", "NG"}, {"NIC", "NI"}, {"NLD", "NL"}, {"NOR", "NO"},
    {"NPL", "NP"}, {"NZL", "NZ"}, {"OMN", "OM"}, {"PAK", "PK"}, {"PAN", "PA"}, {"PER", "PE"},
    {"PHL", "PH"}, {"POL", "PL"}, {"PRI", "PR"}, {"PRT", "PT"}, {"PRY", "PY"}, {"QAT", "QA"},
    {"ROU", "RO"}, {"RUS", "RU"}, {"RWA", "RW"}, {"SAU", "SA"}, {"SCG", "CS"}, {"SEN", "SN"},
    {"SGP", "SG"}, {"SLV", "SV"}, {"SRB", "RS"}, {"SVK", "SK"}, {"SVN", "SI"}, {"SWE", "SE"},
    {"SYR", "SY"}, {"TAJ", "TJ"}, {"THA", "TH"}, {"TKM", "TM"}, {"TTO", "TT"}, {"TUN", "TN"},
    {"TUR", "TR"}, {"TWN", "TW"}, {"UKR", "UA"}, {"URY", "UY"}, {"USA", "US"}, {"UZB", "UZ"},
    {"VEN", "VE"}, {"VNM", "VN"}, {"YEM", "YE"}, {"ZAF", "ZA"}, {"ZWE", "ZW"},
}};
}  // namespace

BILLOW_COMPONENT(DeviceRegionMechanism);

std::string DeviceRegionMechanism::GetDeviceLocalization() {
    Platform::NativeClass utils("com.orvik.devicenative.Utils");
    // A failed call or an answer that is not text becomes an empty string, which matches no key
    // and so ends in the fallback.
    std::string iso3 = utils.GetStatic("instance").Call("getISOCountry").AsString().value_or("");
    return ConvertISO3ToISO2(iso3);
}

std::string DeviceRegionMechanism::ConvertISO3ToISO2(std::string_view iso3) {
    std::string key(iso3);
    // The keys are upper case and the search is by byte value, so "deu" has to become "DEU" before
    // it can find "DE". The cast to unsigned char keeps toupper defined for bytes above 127.
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // Relies on the table staying sorted by key; an entry out of order can make itself or others
    // unfindable. The array length must also match the number of entries, since a surplus slot
    // would hold null pointers that this comparison would read.
    auto it = std::lower_bound(kCountries.begin(), kCountries.end(), key,
                               [](const auto& e, const std::string& k) { return e.first < k; });
    // lower_bound gives the first key not less than the one sought, so equality still needs
    // checking. "XKX" lands on "YEM" and "DE" lands on "DEU"; both differ and give "US". "ZZZ"
    // runs past the last entry, which is why the end is tested before the key is read.
    if (it != kCountries.end() && it->first == key) return it->second;
    return "US";
}

}  // namespace Tessaro::HyperCasual
