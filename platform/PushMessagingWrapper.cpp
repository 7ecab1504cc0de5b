#include "platform/PushMessagingWrapper.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>

#include <nlohmann/json.hpp>

#include "engine/core/Console.h"
#include "engine/core/ContentError.h"
#include "engine/core/Messages.h"
#include "engine/data/AssetDatabase.h"
#include "engine/io/Application.h"
#include "engine/io/Paths.h"
#include "platform/NativeClassBuilder.h"

namespace fs = std::filesystem;

namespace Platform {
namespace {
std::mutex gMutex;
int gClears = 0;

bool IsToken(const std::string& s) {
    if (s.size() != 64) return false;
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}
}  // namespace

void PushMessagingWrapper::FetchToken() {
    if (Engine::Application::internetReachability() == Engine::NetworkReachability::NotReachable) {
        Engine::Messages::Send(kProxyName, "OnTokenFetchFailed", "no network connection");
        return;
    }
    fs::path path = fs::path(Engine::Paths::persistentDataPath()) / kTokenFileName;
    std::string token;
    {
        std::ifstream in(path, std::ios::binary);
        std::getline(in, token);
    }
    bool first = !IsToken(token);
    if (first) {
        std::random_device rd;
        static const char* digits = "0123456789abcdef";
        token.clear();
        for (int i = 0; i < 64; ++i) token += digits[rd() % 16];
        try {
            Engine::AssetDatabase::WriteTextAtomically(path.string(), token + "\n");
        } catch (const Engine::ContentError& e) {
            Engine::Console::LogWarning(std::string("Cannot keep the push token: ") + e.what());
        }
    }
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
