#pragma once
// The activity the game runs in, as the desktop offers it through the bridge: the package
// manager's launch-intent query, the launch intent's extras, and starting another activity for
// an intent. Class "org.billow.platform.DesktopActivity"; reached through
// NativeBridge::CurrentActivity().
//
// A desktop has no other mobile applications and no settings screens to start: the package
// manager knows only the packages set with SetInstalledPackages or listed in the data folder's
// "installed-packages.json" (none by default), and
// "startActivity" fails with the reason.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/NativeObject.h"

namespace Platform {

class DesktopActivity final : public NativeObject {
public:
    static constexpr const char* kClassName = "org.billow.platform.DesktopActivity";
    DesktopActivity();
    static std::shared_ptr<DesktopActivity> Shared();

    // The packages the package manager reports as installed (tests and emulation).
    // Thread-safe.
    static void SetInstalledPackages(std::vector<std::string> packages);
    // The file a tester keeps the "installed" packages in, in the data folder: a JSON array of
    // package names, e.g. ["com.billow.skylinedash"].
    static constexpr const char* kInstalledPackagesFile = "installed-packages.json";
    // Reads that list (JSON through nlohmann-json). None with `error` set when it is not an
    // array of non-empty texts; more than 10000 names are refused too.
    static std::optional<std::vector<std::string>> ParseInstalledPackages(std::string_view text,
                                                                          std::string* error);
    // Loads the file when it exists (a missing file is an empty list). A damaged file is
    // reported with a warning and leaves the list empty. False when it could not be used.
    static bool LoadInstalledPackages(const std::string& path);
    static bool IsInstalled(const std::string& package);

    // Methods offered through the bridge.
    NativeObjectPtr getPackageManager();
    NativeObjectPtr getIntentExtras();
    NativeResult startActivity(NativeObjectPtr intent);
};

// "android.content.Intent": an action and an optional package.
class DesktopIntent final : public NativeObject {
public:
    static constexpr const char* kClassName = "android.content.Intent";
    DesktopIntent(std::string action, std::string package = {});

    const std::string& action() const { return action_; }
    const std::string& package() const { return package_; }

private:
    std::string action_;
    std::string package_;
};

// The package manager of the activity ("org.billow.platform.DesktopPackageManager").
class DesktopPackageManager final : public NativeObject {
public:
    static constexpr const char* kClassName = "org.billow.platform.DesktopPackageManager";
    DesktopPackageManager();

    // The launch intent of an installed package, null for any other.
    std::shared_ptr<DesktopIntent> getLaunchIntentForPackage(const std::string& package);
};

}  // namespace Platform
