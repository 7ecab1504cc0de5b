#include "platform/DesktopActivity.h"

#include <algorithm>
#include <mutex>

#include "platform/NativeClassBuilder.h"

namespace Platform {
namespace {
std::mutex packagesMutex;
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
    // The desktop starts the game from its own launcher, never from a notification, so the
    // launch intent carries no extras.
    return nullptr;
}

NativeResult DesktopActivity::startActivity(NativeObjectPtr intent) {
    auto* i = dynamic_cast<DesktopIntent*>(intent.get());
    if (!i) return NativeResult::Fail(NativeError::BadArguments, "argument 1 must be an intent");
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
