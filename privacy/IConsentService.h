#pragma once
// The consent service as the rest of the program sees it: what the user agreed to, asking for
// missing answers, and an announcement of every change. Ask the registry for it each time
// (Core::GetService<IConsentService>()): absent before the framework has started.
//
//     auto* consent = Core::GetService<Talvane::Privacy::IConsentService>();
//     if (consent && consent->GetConsentStatus(ConsentType::PrivacyPolicy) ==
//                        ConsentStatus::Granted) …
//     Engine::ScopedConnection c = consent->ConsentStatusChanged().Add(
//         [](ConsentType kind, ConsentStatus status) { … });   // once per single kind changed
//     Task<ConsentViewResult> asked = consent->AskForConsentAsync(ConsentType::Analytics);
//
// Main thread. The tasks complete on the main thread (see foundation/tasks/Task.h); a result
// with Error() set is a refusal or a configuration error, a faulted task an error of a view.

#include "engine/core/Event.h"
#include "foundation/core/ICoreServiceBase.h"
#include "foundation/tasks/Task.h"
#include "privacy/ConsentType.h"
#include "privacy/ConsentViewResult.h"

namespace Talvane::Privacy {

class IConsentService : public virtual ICoreServiceBase {
public:
    static constexpr const char* FullName = "Talvane.Privacy.IConsentService";

    // Fired once for every single kind whose status changed, with the new status.
    virtual Engine::Event<ConsentType, ConsentStatus>& ConsentStatusChanged() = 0;
    // The status of one single kind; a combination of kinds answers Unknown (with a warning).
    virtual ConsentStatus GetConsentStatus(ConsentType consentType) = 0;
    // Sets each single kind in `consentType`; neither saved nor announced.
    virtual void SetConsentStatus(ConsentType consentType, ConsentStatus consentStatus) = 0;
    // Shows the views configured for the kinds and applies (stores, saves, announces) the
    // answers. A request made while another shows the same view shares that showing.
    virtual Tasks::Task<ConsentViewResult> AskForConsentAsync(ConsentType consentType) = 0;
    // Shows the view that lets the user review every kind.
    virtual Tasks::Task<ConsentViewResult> OpenConsentManagementAsync() = 0;
};

}  // namespace Talvane::Privacy
