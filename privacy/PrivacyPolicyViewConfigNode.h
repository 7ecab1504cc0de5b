#pragma once
// The privacy popup's node ("core.default_pp_screen"): its texts (or their localisation keys),
// the two document addresses and addresses per language.
//
// Read field by field like the "consent" node. Language entries are checked as they are read:
// one without a language code is left out, and of entries for the same language (compared
// without case) the first is kept; each such problem is reported once per reading.

#include <string>
#include <vector>

#include "foundation/config/ConfigNode.h"

namespace Talvane::Privacy {

struct LocalizedPrivacyPolicyUrls {
    std::string isoLanguageCode;  // two letters, lower case ("de")
    std::string privacyPolicyUrl;
    std::string termsOfServiceUrl;
    bool operator==(const LocalizedPrivacyPolicyUrls&) const = default;
};

class PrivacyPolicyViewConfigNode : public Config::ConfigNode {
public:
    static constexpr const char* ConfigKey = "core.default_pp_screen";
    static constexpr const char* DefaultNodeFileName = "Privacy Policy View Config Node";

    std::string termsOfServiceUrl;
    std::string privacyPolicyUrl;
    std::vector<LocalizedPrivacyPolicyUrls> localizedUrls;
    int32_t companyIndex = 0;  // carried for the document's format
    bool pauseGameWhenDisplayingPopup = true;
    std::string popupTitle = "Important Notice";
    std::string popupContent =
        "I confirm I have read and accept the Privacy Policy and Terms of Service.";
    std::string privacyPolicyButtonLabel = "Privacy Policy";
    std::string termsOfServiceButtonLabel = "Terms of Service";
    std::string acknowledgeButtonLabel = "Accept & Continue";

    std::string Key() const override { return ConfigKey; }
    void ReadJson(const nlohmann::json& json) override;
    void WriteJson(nlohmann::json& json) const override;

    // The entry for a language code (compared without case); null when there is none.
    const LocalizedPrivacyPolicyUrls* FindLocalizedUrls(const std::string& languageCode) const;
};

}  // namespace Talvane::Privacy
