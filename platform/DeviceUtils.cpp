/*
 * Gives the bridge a shared object with device queries, chiefly the default locale's country as a
 * three-letter code looked up through ICU.
 */
#include "platform/DeviceUtils.h"

#include <unicode/uloc.h>

#include "engine/io/Application.h"
#include "platform/NativeClassBuilder.h"

namespace Platform {

DeviceUtils::DeviceUtils() : NativeObject(kClassName) {}

std::shared_ptr<DeviceUtils> DeviceUtils::Shared() {
    static auto utils = std::make_shared<DeviceUtils>();
    return utils;
}

bool DeviceUtils::IsHmsOnly() {
    return false;
}

std::string DeviceUtils::ISO3Country(const std::string& alpha2) {
    // Anything but two characters, an empty country included, gives an empty text without asking
    // ICU.
    if (alpha2.size() != 2) return {};
    // ICU answers the three-letter code for a locale id; "und_XX" carries only the country.
    std::string id = "und_" + alpha2;
    // For example "AT" becomes "und_AT" and gives "AUT"; ICU answers an empty string for a country
    // it does not know.
    return uloc_getISO3Country(id.c_str());
}

std::string DeviceUtils::getISOCountry() {
    return ISO3Country(Engine::Application::defaultLocale().country);
}

namespace {
const bool registered =
    NativeClassBuilder<DeviceUtils>(DeviceUtils::kClassName)
        .StaticField("instance", [] { return DeviceUtils::Shared(); })
        .StaticAndMethod("IsHmsOnly", [] { return DeviceUtils::IsHmsOnly(); })
        .StaticAndMethod("getISOCountry", [] { return DeviceUtils::getISOCountry(); })
        .Register();
}  // namespace

}  // namespace Platform
