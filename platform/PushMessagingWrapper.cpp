/*
 * Hands the game a push token and counts its requests to clear notifications, all through static
 * calls bound to the bridge at start-up. The token comes from the installation's file, and results
 * go out as engine messages to the proxy object, not as return values. A newly made token is
 * followed by a welcome message.
 */
#include "platform/PushMessagingWrapper.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "engine/core/Messages.h"
#include "engine/io/Application.h"
#include "platform/InstallationFile.h"
#include "platform/NativeClassBuilder.h"

namespace Platform {
namespace {
std::mutex gMutex;
int gClears = 0;

bool IsToken(const std::string& s) {
    if (s.size() != 64) return false;
    // isxdigit is undefined for negative values, so each char is made unsigned first.
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}
}  // namespace

void PushMessagingWrapper::FetchToken() {
    // Tested before the token is read, so a fetch without a network makes no token.
    if (Engine::Application::internetReachability() == Engine::NetworkReachability::NotReachable) {
        Engine::Messages::Send(kProxyName, "OnTokenFetchFailed", "no network connection");
        return;
    }
    // ReadOrMake reports a new token through this flag; the welcome message depends on it and goes
    // out after the token.
    bool first = false;
    std::string token = InstallationFile::ReadOrMake(
        kTokenFileName, IsToken, [] { return InstallationFile::RandomHex(64); }, &first);
    Engine::Messages::Send(kProxyName, "OnTokenFetchSucceeded", token);
    if (first)
        SendTestMessage(
            nlohmann::json{{"message_id", "welcome"},
                           {"data", {{"tessaro.kind", "welcome"}, {"title", "Test message"}}}}
                .dump());
}

void PushMessagingWrapper::SendTestMessage(const std::string& messageJson) {
    Engine::Messages::Send(kProxyName, "OnMessageReceived", messageJson);
}

int PushMessagingWrapper::clearCount() {
    std::lock_guard lock(gMutex);
    return gClears;
}

void PushMessagingWrapper::ResetForTesting() {
    std::lock_guard lock(gMutex);
    gClears = 0;
    InstallationFile::Forget();
}

namespace {
const bool registered =
    NativeClassBuilder<>(PushMessagingWrapper::kClassName)
        .Constant("ENGINE_GAME_OBJECT", std::string(PushMessagingWrapper::kProxyName))
        .StaticMethod("fetchToken", &PushMessagingWrapper::FetchToken)
        .StaticMethod("clearNotifications",
                      [] {
                          std::lock_guard lock(gMutex);
                          ++gClears;
                      })
        .Register();
}  // namespace

}  // namespace Platform
