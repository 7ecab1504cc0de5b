// libFuzzer harness for the consent and privacy popup nodes of the configuration document: the
// input is the JSON under the node's key (both nodes read it). Whatever is read must keep the
// nodes' promises and write back into a document that reads the same. Built from the nodes' own
// sources without the logger (whose call-site capture clang 14 cannot compile here).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "privacy/ConfigFieldReader.h"
#include "privacy/ConsentConfigNode.h"
#include "privacy/PrivacyPolicyViewConfigNode.h"

using namespace Talvane::Privacy;

namespace {
template <class Node>
nlohmann::json ReadAndWrite(const nlohmann::json& input, Node& node) {
    node.ReadJson(input);
    nlohmann::json written;
    node.WriteJson(written);
    return written;
}

void CheckConsent(const ConsentConfigNode& node) {
    if (!node.consentTypeViewConfigurations) return;
    for (const auto& c : *node.consentTypeViewConfigurations)
        if (static_cast<int32_t>(c.consentType) & ~static_cast<int32_t>(ConsentType::All))
            __builtin_trap();
}

void CheckPopup(const PrivacyPolicyViewConfigNode& node) {
    for (size_t i = 0; i < node.localizedUrls.size(); ++i) {
        const auto& urls = node.localizedUrls[i];
        if (urls.isoLanguageCode.empty()) __builtin_trap();
        if (node.FindLocalizedUrls(urls.isoLanguageCode) != &urls) __builtin_trap();  // repeated
    }
}
}  // namespace

// Stands in for the logging of the problems found (the logger is not part of the harness): each
// one must be a sentence naming its node.
void Talvane::Privacy::LogConfigProblems(const std::vector<std::string>& problems) {
    for (const auto& p : problems)
        if (p.find(" config node") == std::string::npos) __builtin_trap();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    nlohmann::json input = nlohmann::json::parse(text, nullptr, false);
    if (input.is_discarded()) return 0;

    ConsentConfigNode consent, consentAgain;
    nlohmann::json written = ReadAndWrite(input, consent);
    CheckConsent(consent);
    if (ReadAndWrite(written, consentAgain) != written) __builtin_trap();

    PrivacyPolicyViewConfigNode popup, popupAgain;
    written = ReadAndWrite(input, popup);
    CheckPopup(popup);
    if (ReadAndWrite(written, popupAgain) != written) __builtin_trap();
    return 0;
}
