/*
 * Answers the bridge's questions about the running activity from process-wide state: a guarded
 * list of package names and the extras that LaunchIntent holds. The list is replaced as a whole,
 * directly or from a JSON file parsed beforehand, and the package manager's query reads it through
 * IsInstalled. Starting an activity ends in a failure result whatever the intent. The constants at
 * the end register the three classes with the bridge during static initialization.
 */
#include "platform/DesktopActivity.h"

#include <algorithm>
#include <fstream>
#include <mutex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/Console.h"

#include "platform/DesktopBundle.h"
#include "platform/LaunchIntent.h"
#include "platform/NativeClassBuilder.h"

namespace Platform {
namespace {
// Guards the list below. Files are read and parsed before it is taken, so a slow load does not
// hold up a query.
std::mutex packagesMutex;
// Built on first use, so the list exists even when another static initializer asks for it. Callers
// hold packagesMutex while they use the reference.
std::vector<std::string>& Packages() {
    static std::vector<std::string> packages;
    return packages;
}
}  // namespace

DesktopActivity::DesktopActivity() : NativeObject(kClassName) {}

std::shared_ptr<DesktopActivity> DesktopActivity::Shared() {
    static auto activity = std::make_shared<DesktopActivity>();
    return activity;
}

void DesktopActivity::SetInstalledPackages(std::vector<std::string> packages) {
    std::lock_guard lock(packagesMutex);
    Packages() = std::move(packages);
}

std::optional<std::vector<std::string>> DesktopActivity::ParseInstalledPackages(
    std::string_view text, std::string* error) {
    // Callers may pass a null error pointer when the reason does not matter to them.
    auto fail = [&](std::string why) -> std::optional<std::vector<std::string>> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    // With exceptions turned off, malformed text gives a discarded value. It is tested first so
    // that the reason reads "not JSON" and not a wrong type.
    nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded()) return fail("not JSON");
    if (!document.is_array()) return fail("not a JSON array of package names");
    if (document.size() > 10000) return fail("more than 10000 package names");
    std::vector<std::string> packages;
    for (const auto& name : document) {
        // One bad entry refuses the whole list: ["com.a", ""] gives no list, not a list of one.
        if (!name.is_string() || name.get_ref<const std::string&>().empty())
            return fail("an entry is not a package name");
        packages.push_back(name.get<std::string>());
    }
    return packages;
}

bool DesktopActivity::LoadInstalledPackages(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // The list is cleared, not left alone, so packages set earlier do not outlive a load that
        // found no file.
        SetInstalledPackages({});
        return true;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string why;
    auto packages = ParseInstalledPackages(text.str(), &why);
    if (!packages) {
        Engine::Console::LogWarning("'" + path + "' is not used: " + why +
                                    "; no packages count as installed");
        SetInstalledPackages({});
        return false;
    }
    SetInstalledPackages(std::move(*packages));
    return true;
}

bool DesktopActivity::IsInstalled(const std::string& package) {
    std::lock_guard lock(packagesMutex);
    const auto& p = Packages();
    return std::find(p.begin(), p.end(), package) != p.end();
}

NativeObjectPtr DesktopActivity::getPackageManager() {
    static auto manager = std::make_shared<DesktopPackageManager>();
    return manager;
}

NativeObjectPtr DesktopActivity::getIntentExtras() {
    // A start from the desktop's launcher carries no extras; --launch-extra gives them (as a
    // notification that opened the application would).
    LaunchIntent::Pairs extras = LaunchIntent::extras();
    // Without extras the result is null and not an empty bundle, so callers have to test for it.
    if (extras.empty()) return nullptr;
    auto bundle = std::make_shared<DesktopBundle>();
    for (auto& [key, value] : extras) bundle->Put(key, ToNative(value));
    return bundle;
}

NativeResult DesktopActivity::startActivity(NativeObjectPtr intent) {
    // The cast gives null for a null intent as well as for an object of another class, so both end
    // in BadArguments.
    auto* i = dynamic_cast<DesktopIntent*>(intent.get());
    if (!i) return NativeResult::Fail(NativeError::BadArguments, "argument 1 must be an intent");
    // The action names the intent in the message; with an empty action the package does, as in
    // "handles package com.a".
    std::string what = i->action().empty() ? "package " + i->package() : i->action();
    return NativeResult::Fail(NativeError::Failed, "no activity on this desktop handles " + what);
}

DesktopIntent::DesktopIntent(std::string action, std::string package)
    : NativeObject(kClassName), action_(std::move(action)), package_(std::move(package)) {}

DesktopPackageManager::DesktopPackageManager() : NativeObject(kClassName) {}

std::shared_ptr<DesktopIntent> DesktopPackageManager::getLaunchIntentForPackage(
    const std::string& package) {
    if (!DesktopActivity::IsInstalled(package)) return nullptr;
    return std::make_shared<DesktopIntent>("android.intent.action.MAIN", package);
}

namespace {
const bool activityRegistered =
    NativeClassBuilder<DesktopActivity>(DesktopActivity::kClassName)
        .Method("getPackageManager", &DesktopActivity::getPackageManager)
        .Method("getIntentExtras", &DesktopActivity::getIntentExtras)
        .Method("startActivity", &DesktopActivity::startActivity)
        .Register();

// An intent built through the bridge has an action and an empty package; the package is filled in
// by getLaunchIntentForPackage.
const bool intentRegistered =
    NativeClassBuilder<DesktopIntent>(DesktopIntent::kClassName)
        .Constructor(
            [](const std::string& action) { return std::make_shared<DesktopIntent>(action); })
        .Method("getAction", [](DesktopIntent& i) { return i.action(); })
        .Method("getPackage", [](DesktopIntent& i) { return i.package(); })
        .Register();

const bool packageManagerRegistered =
    NativeClassBuilder<DesktopPackageManager>(DesktopPackageManager::kClassName)
        .Method("getLaunchIntentForPackage", &DesktopPackageManager::getLaunchIntentForPackage)
        .Register();
}  // namespace

}  // namespace Platform
