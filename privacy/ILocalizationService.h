#pragma once
// The framework's localisation module as the privacy popup uses it: a text by key. This program
// ships none (Core::GetService<ILocalizationService>() answers null unless one is configured
// under "servicesFacade/servicesConfig/localizationServiceType"); texts are then used as they
// are configured.

#include <string>
#include <string_view>

#include "foundation/core/ICoreServiceBase.h"

namespace Talvane::Localization {

class ILocalizationService : public virtual ICoreServiceBase {
public:
    static constexpr const char* FullName = "Talvane.Localization.ILocalizationService";
    // False when the key is unknown (`text` is then left alone).
    virtual bool TryGetString(std::string_view key, std::string& text) = 0;
};

}  // namespace Talvane::Localization
