#pragma once
// Two questions about the device: which store the application was built for, and whether the
// device lacks the store's services (then analytics and remote configuration stay off).

#include "sdk/Storefront.h"

namespace Tessaro::HyperCasual {

class AndroidUtils {
public:
    // HuaweiAppGallery when the package identifier ends with ".huawei".
    static Storefront GetCurrentStorefront();
    // Asked once per process: the device utility's "IsHmsOnly", or the configuration file's
    // "FORCE_HMS" reading "true" in any letter case.
    static bool IsHmsOnly();
    // Tests: ask again next time.
    static void ResetCache();
};

}  // namespace Tessaro::HyperCasual
