/*
 * Tells the target store from the package identifier and caches, in two file-level flags without
 * locking, whether the device counts as HMS-only.
 */
#include "sdk/AndroidUtils.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "engine/io/Application.h"
#include "platform/NativeClass.h"
#include "sdk/VELMORA.h"

namespace Tessaro::HyperCasual {
namespace {
bool hmsOnlyCached = false;
bool hmsOnlyValue = false;
}  // namespace

Storefront AndroidUtils::GetCurrentStorefront() {
    const std::string& id = Engine::Application::identifier();
    static const std::string suffix = ".huawei";
    // The size test comes first because the unsigned subtraction would wrap for a short
    // identifier. For "com.a.huawei", 12 - 7 = 5, and the text from index 5 matches.
    bool huawei = id.size() >= suffix.size() &&
                  id.compare(id.size() - suffix.size(), suffix.size(), suffix) == 0;
    return huawei ? Storefront::HuaweiAppGallery : Storefront::GooglePlayStore;
}

bool AndroidUtils::IsHmsOnly() {
    if (hmsOnlyCached) return hmsOnlyValue;
    Platform::NativeClass utils("com.orvik.devicenative.Utils");
    // A failed or non-boolean answer counts as false, leaving the decision to FORCE_HMS.
    bool native = utils.GetStatic("instance").Call("IsHmsOnly").AsBool().value_or(false);
    std::string force = VELMORA::GetLocalParameter("FORCE_HMS");
    std::transform(force.begin(), force.end(), force.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    hmsOnlyValue = native || force == "true";
    hmsOnlyCached = true;
    return hmsOnlyValue;
}

void AndroidUtils::ResetCache() {
    hmsOnlyCached = false;
    hmsOnlyValue = false;
}

}  // namespace Tessaro::HyperCasual
