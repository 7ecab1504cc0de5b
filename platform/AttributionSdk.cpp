#include "platform/AttributionSdk.h"

#include <mutex>

namespace Platform {
namespace {
std::mutex gMutex;
std::map<std::string, std::string> gData;
std::vector<std::string> gSources;
}  // namespace

void AttributionSdk::SetAdditionalData(const std::map<std::string, std::string>& data) {
    std::lock_guard lock(gMutex);
    for (auto& [k, v] : data) gData[k] = v;
}
void AttributionSdk::StartAdRevenue(const std::string& mediation) {
    std::lock_guard lock(gMutex);
    gSources.push_back(mediation);
}
std::map<std::string, std::string> AttributionSdk::additionalData() {
    std::lock_guard lock(gMutex);
    return gData;
}
std::vector<std::string> AttributionSdk::adRevenueSources() {
    std::lock_guard lock(gMutex);
    return gSources;
}
void AttributionSdk::ResetForTesting() {
    std::lock_guard lock(gMutex);
    gData.clear();
    gSources.clear();
}

}  // namespace Platform
