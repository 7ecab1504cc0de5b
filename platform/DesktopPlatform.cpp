/*
 * Connects two engine hooks, opening a URL and asking for the advertising identifier, to their
 * desktop implementations through small forwarding callbacks; Uninstall puts empty functions in
 * their place.
 */
#include "platform/DesktopPlatform.h"

#include "engine/io/Application.h"
#include "platform/DesktopAdvertisingId.h"
#include "platform/UrlOpener.h"

namespace Platform {

void DesktopPlatform::Install() {
    Engine::Application::SetURLHandler([](const std::string& url) { return UrlOpener::Open(url); });
    Engine::Application::SetAdvertisingIdProvider(
        [](Engine::Application::AdvertisingIdCallback cb) {
            return DesktopAdvertisingId::Request(std::move(cb));
        });
}

void DesktopPlatform::Uninstall() {
    Engine::Application::SetURLHandler({});
    Engine::Application::SetAdvertisingIdProvider({});
}

}  // namespace Platform
