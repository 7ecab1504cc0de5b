/*
 * Converts the consent settings between JSON and the node's fields. ReadJson fills a fresh node
 * through a ConfigFieldReader, logs the collected problems once and then moves the result into
 * this object. WriteJson produces the same field names and number form that ReadJson accepts, so a
 * written node can be read back.
 */
#include "privacy/ConsentConfigNode.h"

#include "privacy/ConfigFieldReader.h"

namespace Talvane::Privacy {
namespace {
constexpr const char* kEntryLeftOut = "that view configuration is left out";

// A kind from a number: any combination of kinds; other bits are dropped with an error.
bool TakeConsentType(const ConfigFieldReader& reader, const nlohmann::json& object,
                     ConsentType& out, const std::string& path) {
    // Without the field the kind stays None and the entry is still kept.
    auto it = object.find("consentType");
    if (it == object.end()) return true;
    if (!it->is_number_integer()) {
        reader.Report(path + "consentType", "a whole number", kEntryLeftOut);
        return false;
    }
    auto value = it->get<int64_t>();
    constexpr auto all = static_cast<int64_t>(ConsentType::All);
    // Masking with the complement of All finds foreign bits. If All were 7, a 9 would leave 8
    // here, be reported, and go on as 9 & 7 = 1. A -1 has every bit set, so it is reported and
    // becomes All. Neither drops the entry.
    if (value < 0 || (value & ~all) != 0) {
        reader.Problem("'" + path + "consentType' is " + std::to_string(value) +
                       ", which has bits that are no consent kind, in the '" +
                       ConsentConfigNode::ConfigKey +
                       "' config node; only the kinds in it are used.");
    }
    out = static_cast<ConsentType>(value & all);
    return true;
}
}  // namespace

void ConsentConfigNode::ReadJson(const nlohmann::json& json) {
    // Starting from a new node means a field absent from this document returns to its default and
    // does not keep the value of an earlier reading.
    ConsentConfigNode read;
    ConfigFieldReader reader(ConfigKey);
    if (!json.is_object()) {
        // A null node gives the defaults without any report.
        if (!json.is_null()) reader.Report(ConfigKey, "an object", "every default is used");
    } else {
        // The results of these calls can be ignored: after a failure `read` still holds the
        // default.
        reader.Take(json, "useThisConfig", read.useThisConfig, "");
        reader.Take(json, "consentManagementViewTypeName", read.consentManagementViewTypeName, "");
        reader.Take(json, "consentStatusDataTypeName", read.consentStatusDataTypeName, "");
        reader.Take(json, "maskAdvertisingIdentifierValueWhenNotRequired",
                    read.maskAdvertisingIdentifierValueWhenNotRequired, "");
        if (auto list = json.find("consentTypeViewConfigurations"); list != json.end()) {
            if (list->is_array()) {
                // Set even for an empty list, which differs from no list: the service then asks
                // for nothing automatically, whereas a missing, null or mistyped list leaves the
                // optional empty.
                read.consentTypeViewConfigurations.emplace();
                for (size_t i = 0; i < list->size(); ++i) {
                    const nlohmann::json& entry = (*list)[i];
                    std::string path = "consentTypeViewConfigurations[" + std::to_string(i) + "].";
                    if (!entry.is_object()) {
                        // Cuts the trailing dot, which is only there to prefix a field name:
                        // "consentTypeViewConfigurations[2]." is reported without its last
                        // character.
                        reader.Report(path.substr(0, path.size() - 1), "an object",
                                      "it is left out");
                        continue;
                    }
                    ConsentTypeViewConfiguration c;
                    // The && chain stops at the first mistyped field, so an entry is reported as
                    // left out once even if several fields are wrong.
                    bool ok = TakeConsentType(reader, entry, c.consentType, path) &&
                              reader.Take(entry, "consentViewTypeName", c.consentViewTypeName, path,
                                          kEntryLeftOut) &&
                              reader.Take(entry, "askForConsentAutomatically",
                                          c.askForConsentAutomatically, path, kEntryLeftOut);
                    if (ok) read.consentTypeViewConfigurations->push_back(std::move(c));
                }
            } else if (!list->is_null()) {
                reader.Report("consentTypeViewConfigurations", "a list",
                              ConfigFieldReader::DefaultUsed);
            }
        }
    }
    LogConfigProblems(reader.problems());
    // Copied field by field, so a field added to the node has to be added here too, or its value
    // is read and then lost.
    useThisConfig = read.useThisConfig;
    consentTypeViewConfigurations = std::move(read.consentTypeViewConfigurations);
    consentManagementViewTypeName = std::move(read.consentManagementViewTypeName);
    consentStatusDataTypeName = std::move(read.consentStatusDataTypeName);
    maskAdvertisingIdentifierValueWhenNotRequired =
        read.maskAdvertisingIdentifierValueWhenNotRequired;
}

void ConsentConfigNode::WriteJson(nlohmann::json& json) const {
    json = nlohmann::json::object();
    json["useThisConfig"] = useThisConfig;
    // An absent list is omitted, not written as empty, to keep the two cases apart when the
    // document is read again.
    if (consentTypeViewConfigurations) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& c : *consentTypeViewConfigurations)
            list.push_back({{"consentType", static_cast<int32_t>(c.consentType)},
                            {"consentViewTypeName", c.consentViewTypeName},
                            {"askForConsentAutomatically", c.askForConsentAutomatically}});
        json["consentTypeViewConfigurations"] = std::move(list);
    }
    json["consentManagementViewTypeName"] = consentManagementViewTypeName;
    json["consentStatusDataTypeName"] = consentStatusDataTypeName;
    json["maskAdvertisingIdentifierValueWhenNotRequired"] =
        maskAdvertisingIdentifierValueWhenNotRequired;
}

}  // namespace Talvane::Privacy
