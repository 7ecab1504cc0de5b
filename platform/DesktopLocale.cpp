/*
 * Wraps an engine locale in a bridge object. Each getDefault call builds a new object from the
 * application's default locale, and an object keeps the locale it was made with.
 */
#include "platform/DesktopLocale.h"

#include "platform/DeviceUtils.h"
#include "platform/NativeClassBuilder.h"

namespace Platform {

DesktopLocale::DesktopLocale(Engine::Locale locale)
    : NativeObject(kClassName), locale_(std::move(locale)) {}

std::shared_ptr<DesktopLocale> DesktopLocale::getDefault() {
    return std::make_shared<DesktopLocale>(Engine::Application::defaultLocale());
}

namespace {
// The three-letter country is worked out at each call from the two-letter one; an empty country
// gives an empty text.
const bool registered =
    NativeClassBuilder<DesktopLocale>(DesktopLocale::kClassName)
        .StaticMethod("getDefault", [] { return DesktopLocale::getDefault(); })
        .Method("getLanguage", [](DesktopLocale& l) { return l.locale().language; })
        .Method("getCountry", [](DesktopLocale& l) { return l.locale().country; })
        .Method("getISO3Country",
                [](DesktopLocale& l) { return DeviceUtils::ISO3Country(l.locale().country); })
        .Method("toString", [](DesktopLocale& l) { return l.locale().Name(); })
        .Register();
}  // namespace

}  // namespace Platform
