#pragma once
// The consent service: keeps what the user agreed to (through ConsentStatusController), asks
// for what is missing through the consent views the "consent" node configures, and announces
// every change. Made and started by the service registry; find it as IConsentService.
//
// Asking: the views whose kinds meet the request are shown one after another in the order of
// ConsentPriority; their answers are applied together once every view has answered, and not at
// all when one reports an error or faults. A request made while an earlier one shows a view
// shares that showing instead of opening the view a second time. Answers are compared with
// the statuses stored when they are applied: only real changes are stored, saved and announced,
// each once.
//
// At start the service asks automatically for the kinds configured so that are still Unknown.
// A request that faults (a view failed, a popup went away unanswered) is logged and made again
// after AutomaticRetrySeconds of real time, until it is answered or the service stops (a failure
// that repeats itself is logged once); one that completes with an error (a configuration fault)
// is logged and not repeated.
//
// Asynchronous work keeps the service alive until it ends. Main thread.

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Event.h"
#include "foundation/tasks/Task.h"
#include "privacy/ConsentConfigNode.h"
#include "privacy/ConsentStatusController.h"
#include "privacy/ConsentViewInfo.h"
#include "privacy/IConsentService.h"
#include "privacy/IConsentView.h"

namespace Talvane::Privacy {

class ConsentService final : public IConsentService,
                             public std::enable_shared_from_this<ConsentService> {
public:
    static constexpr const char* FullName = "Talvane.Privacy.ConsentService";
    // The order in which views are shown: a view sorts by the first of these it handles.
    static constexpr std::array<ConsentType, 5> ConsentPriority = {
        ConsentType::PrivacyPolicy, ConsentType::Analytics, ConsentType::Profiling,
        ConsentType::Over16YearsOld, ConsentType::AdvertisingIdentifier};
    static constexpr float AutomaticRetrySeconds = 2.0f;

    ConsentService();

    bool IsInitialized() const override { return isInitialized_; }
    // Without a "consent" node the service logs why and stays uninitialised: statuses read
    // Unknown and every request completes with the unsupported-kind error.
    void Initialize() override;
    void Deinitialize() override;

    Engine::Event<ConsentType, ConsentStatus>& ConsentStatusChanged() override {
        return consentStatusChanged_;
    }
    ConsentStatus GetConsentStatus(ConsentType consentType) override;
    void SetConsentStatus(ConsentType consentType, ConsentStatus consentStatus) override;
    Tasks::Task<ConsentViewResult> AskForConsentAsync(ConsentType consentType) override;
    Tasks::Task<ConsentViewResult> OpenConsentManagementAsync() override;

    // What the configuration resolved to.
    const std::vector<ConsentViewInfo>& ConsentViewsInfo() const { return consentViewsInfo; }
    ConsentType SupportedConsentTypes() const { return supportedConsentTypes; }
    const std::optional<ConsentViewInfo>& ConsentConfigurationView() const {
        return consentConfigurationView;
    }
    // The automatic request started by the last Initialize (empty before).
    const Tasks::Task<void>& AutomaticRequest() const { return automaticRequest_; }

private:
    using ViewMap = std::map<std::string, ConsentViewInfo, std::less<>>;

    void CreateViewsInfos();
    std::optional<ConsentViewInfo> GetOrCreateViewInfo(ViewMap& views, const std::string& name);
    Tasks::Task<void> AskForConsentAutomatically(uint64_t generation);
    // The showing of `entry`'s view: the one on screen already, or a new instance's.
    Tasks::Task<ConsentViewResult> ShowView(const ConsentViewInfo& entry, ConsentStatusList pairs,
                                            ConsentType asked);
    ConsentStatusList CurrentStatuses(ConsentType kinds);
    void ApplyConsentStatusChange(const ConsentStatusList& currentConsentsStatuses);
    void Announce(ConsentType consentType, ConsentStatus consentStatus);

    std::shared_ptr<ConsentConfigNode> configNode;
    std::shared_ptr<ConsentStatusController> consentStatusController;
    std::vector<ConsentType> consentTypeValues;
    std::vector<ConsentViewInfo> consentViewsInfo;
    ConsentType supportedConsentTypes = ConsentType::None;
    std::optional<ConsentViewInfo> consentConfigurationView;

    Engine::Event<ConsentType, ConsentStatus> consentStatusChanged_;
    Engine::ScopedConnection controllerChanged_;
    // Views on screen, by type, with the task of their answer.
    std::vector<std::pair<const Engine::TypeInfo*, Tasks::Task<ConsentViewResult>>> showing_;
    Tasks::Task<void> automaticRequest_;
    // Bumped by every start and stop, so the automatic request of an earlier start ends.
    uint64_t generation_ = 0;
    bool isInitialized_ = false;
};

}  // namespace Talvane::Privacy
