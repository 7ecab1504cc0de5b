#pragma once
// The "consent" node: which view asks for which kinds, the management view, and the status
// store to use.
//
// Read field by field so that one bad value costs only itself: a field of the wrong JSON type
// keeps its default, a view configuration that is not an object or has a field of the wrong
// type is left out, and each is reported once per reading with the offending path.

#include <optional>
#include <string>
#include <vector>

#include "foundation/config/ConfigNode.h"
#include "privacy/ConsentType.h"

namespace Talvane::Privacy {

struct ConsentTypeViewConfiguration {
    ConsentType consentType = ConsentType::None;  // may combine kinds
    std::string consentViewTypeName;
    bool askForConsentAutomatically = false;
};

class ConsentConfigNode : public Config::ConfigNode {
public:
    static constexpr const char* ConfigKey = "consent";
    static constexpr const char* DefaultNodeFileName = "Consent Config Node";

    // None when the document gives no list (then automatic asking is not restricted).
    std::optional<std::vector<ConsentTypeViewConfiguration>> consentTypeViewConfigurations;
    std::string consentManagementViewTypeName;
    std::string consentStatusDataTypeName;
    // Carried for the document's format; nothing depends on it.
    bool maskAdvertisingIdentifierValueWhenNotRequired = true;

    std::string Key() const override { return ConfigKey; }
    void ReadJson(const nlohmann::json& json) override;
    void WriteJson(nlohmann::json& json) const override;
};

}  // namespace Talvane::Privacy
