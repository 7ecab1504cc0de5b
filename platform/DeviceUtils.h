#pragma once
// The device-utility class "com.orvik.devicenative.Utils" on a desktop: its static field
// "instance" holds the one object; "IsHmsOnly" and "getISOCountry" are offered on the object
// and on the class.
//
// - "IsHmsOnly": false. The desktop stand-ins for the store's services (analytics, remote
//   configuration, messaging) are present, so nothing must be skipped.
// - "getISOCountry": the three-letter ISO 3166-1 code of the default locale's country
//   ("AUT" for de_AT), or the empty text when the locale names no country or the country has
//   no three-letter code.

#include <memory>
#include <string>

#include "platform/NativeObject.h"

namespace Platform {

class DeviceUtils final : public NativeObject {
public:
    static constexpr const char* kClassName = "com.orvik.devicenative.Utils";
    DeviceUtils();
    static std::shared_ptr<DeviceUtils> Shared();

    static bool IsHmsOnly();
    static std::string getISOCountry();
    // The three-letter code of a two-letter country code; empty when there is none.
    static std::string ISO3Country(const std::string& alpha2);
};

}  // namespace Platform
