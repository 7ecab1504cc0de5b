#pragma once
// "java.util.Locale" on a desktop: the static "getDefault" answers the default locale of the
// application (from the environment, see Engine::Application::defaultLocale); its objects
// answer "getLanguage" ("de"), "getCountry" ("AT", or empty), "getISO3Country" ("AUT") and
// "toString" ("de_AT").

#include <memory>

#include "engine/io/Application.h"
#include "platform/NativeObject.h"

namespace Platform {

class DesktopLocale final : public NativeObject {
public:
    static constexpr const char* kClassName = "java.util.Locale";
    explicit DesktopLocale(Engine::Locale locale);
    static std::shared_ptr<DesktopLocale> getDefault();

    const Engine::Locale& locale() const { return locale_; }

private:
    Engine::Locale locale_;
};

}  // namespace Platform
