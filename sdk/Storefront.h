/*
 * Names the stores the facade distinguishes when choosing an adverts service.
 */
#pragma once

namespace Tessaro::HyperCasual {

enum class Storefront { GooglePlayStore = 0, HuaweiAppGallery = 1 };

}  // namespace Tessaro::HyperCasual
