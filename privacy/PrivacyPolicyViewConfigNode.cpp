/*
 * Reads the popup's settings from JSON, writes them back and looks up addresses by language.
 * ReadJson fills a temporary node through a ConfigFieldReader that gathers problems, logs them
 * together, then moves the values into this node. FindLocalizedUrls serves the duplicate check
 * during reading as well as later lookups.
 */
#include "privacy/PrivacyPolicyViewConfigNode.h"

#include <algorithm>
#include <cctype>

#include "privacy/ConfigFieldReader.h"

namespace Talvane::Privacy {
namespace {
constexpr const char* kEntryLeftOut = "that language entry is left out";

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char may hold for non-ASCII bytes.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}
}  // namespace

void PrivacyPolicyViewConfigNode::ReadJson(const nlohmann::json& json) {
    // Starts from the defaults, so a field the document doesn't set gets its default and not the
    // value of an earlier reading.
    PrivacyPolicyViewConfigNode read;
    ConfigFieldReader reader(ConfigKey);
    if (!json.is_object()) {
        // A null node quietly means defaults; any other value that isn't an object is reported.
        if (!json.is_null()) reader.Report(ConfigKey, "an object", "every default is used");
    } else {
        reader.Take(json, "useThisConfig", read.useThisConfig);
        reader.Take(json, "termsOfServiceUrl", read.termsOfServiceUrl);
        reader.Take(json, "privacyPolicyUrl", read.privacyPolicyUrl);
        reader.Take(json, "companyIndex", read.companyIndex);
        reader.Take(json, "pauseGameWhenDisplayingPopup", read.pauseGameWhenDisplayingPopup);
        reader.Take(json, "popupTitle", read.popupTitle);
        reader.Take(json, "popupContent", read.popupContent);
        reader.Take(json, "privacyPolicyButtonLabel", read.privacyPolicyButtonLabel);
        reader.Take(json, "termsOfServiceButtonLabel", read.termsOfServiceButtonLabel);
        reader.Take(json, "acknowledgeButtonLabel", read.acknowledgeButtonLabel);
        // An absent or null list leaves no language entries and reports nothing; another non-list
        // value is reported below.
        if (auto list = json.find("localizedUrls"); list != json.end() && list->is_array()) {
            for (size_t i = 0; i < list->size(); ++i) {
                const nlohmann::json& entry = (*list)[i];
                // Names the entry in messages: the third is "localizedUrls[2]", and with the dot
                // added below it becomes the prefix of its field names.
                std::string path = "localizedUrls[" + std::to_string(i) + "]";
                if (!entry.is_object()) {
                    reader.Report(path, "an object", kEntryLeftOut);
                    continue;
                }
                path += ".";
                LocalizedPrivacyPolicyUrls urls;
                // The first field that fails ends the entry, and the fields after it are not read.
                if (!reader.Take(entry, "isoLanguageCode", urls.isoLanguageCode, path,
                                 kEntryLeftOut) ||
                    !reader.Take(entry, "privacyPolicyUrl", urls.privacyPolicyUrl, path,
                                 kEntryLeftOut) ||
                    !reader.Take(entry, "termsOfServiceUrl", urls.termsOfServiceUrl, path,
                                 kEntryLeftOut))
                    continue;
                if (urls.isoLanguageCode.empty()) {
                    reader.Problem("'" + path + "isoLanguageCode' is empty in the '" +
                                   std::string(ConfigKey) +
                                   "' config node; that language entry is left out.");
                    continue;
                }
                // Searches only the entries accepted so far. After "de", an entry "DE" is reported
                // and dropped, but an earlier "de" that was itself left out doesn't block a later
                // one.
                if (read.FindLocalizedUrls(urls.isoLanguageCode)) {
                    // Cuts off the trailing dot, so the message names the entry and not a field.
                    reader.Problem("'" + path.substr(0, path.size() - 1) +
                                   "' repeats the language '" + urls.isoLanguageCode +
                                   "' in the '" + std::string(ConfigKey) +
                                   "' config node; the first entry for it is used.");
                    continue;
                }
                read.localizedUrls.push_back(std::move(urls));
            }
        } else if (list != json.end() && !list->is_null()) {
            reader.Report("localizedUrls", "a list", ConfigFieldReader::DefaultUsed);
        }
    }
    LogConfigProblems(reader.problems());
    // Copied member by member: a new setting needs a line here as well as in the reading above and
    // in WriteJson, or its value is lost.
    useThisConfig = read.useThisConfig;
    termsOfServiceUrl = std::move(read.termsOfServiceUrl);
    privacyPolicyUrl = std::move(read.privacyPolicyUrl);
    localizedUrls = std::move(read.localizedUrls);
    companyIndex = read.companyIndex;
    pauseGameWhenDisplayingPopup = read.pauseGameWhenDisplayingPopup;
    popupTitle = std::move(read.popupTitle);
    popupContent = std::move(read.popupContent);
    privacyPolicyButtonLabel = std::move(read.privacyPolicyButtonLabel);
    termsOfServiceButtonLabel = std::move(read.termsOfServiceButtonLabel);
    acknowledgeButtonLabel = std::move(read.acknowledgeButtonLabel);
}

// Replaces whatever `json` held. The keys must match those ReadJson takes. The list starts as an
// explicit array, so no entries are written as [] and not as null.
void PrivacyPolicyViewConfigNode::WriteJson(nlohmann::json& json) const {
    nlohmann::json urls = nlohmann::json::array();
    for (const auto& u : localizedUrls)
        urls.push_back({{"isoLanguageCode", u.isoLanguageCode},
                        {"privacyPolicyUrl", u.privacyPolicyUrl},
                        {"termsOfServiceUrl", u.termsOfServiceUrl}});
    json = {{"useThisConfig", useThisConfig},
            {"termsOfServiceUrl", termsOfServiceUrl},
            {"privacyPolicyUrl", privacyPolicyUrl},
            {"localizedUrls", std::move(urls)},
            {"companyIndex", companyIndex},
            {"pauseGameWhenDisplayingPopup", pauseGameWhenDisplayingPopup},
            {"popupTitle", popupTitle},
            {"popupContent", popupContent},
            {"privacyPolicyButtonLabel", privacyPolicyButtonLabel},
            {"termsOfServiceButtonLabel", termsOfServiceButtonLabel},
            {"acknowledgeButtonLabel", acknowledgeButtonLabel}};
}

// Compares whole codes, so "DE" finds "de" but "de-AT" doesn't. The pointer leads into
// localizedUrls and is valid only until that list changes.
const LocalizedPrivacyPolicyUrls* PrivacyPolicyViewConfigNode::FindLocalizedUrls(
    const std::string& languageCode) const {
    std::string wanted = Lower(languageCode);
    for (const auto& urls : localizedUrls)
        if (Lower(urls.isoLanguageCode) == wanted) return &urls;
    return nullptr;
}

}  // namespace Talvane::Privacy
