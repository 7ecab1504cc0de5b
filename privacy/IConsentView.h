#pragma once
// A consent view: a user-interface class that asks the user about some consent kinds. The
// consent service picks views by their registered type name (see ConsentViewRegistrar) and
// makes a new instance for every showing, keeping it alive until its Show task completes.

#include <string>
#include <vector>

#include "foundation/reflection/ClassRegistry.h"
#include "foundation/tasks/Task.h"
#include "privacy/ConsentViewResult.h"

namespace Talvane::Privacy {

class IConsentView {
public:
    static constexpr const char* TypeCategory = "consentView";

    virtual ~IConsentView() = default;
    // The kinds this view can ask for.
    virtual ConsentType SupportedConsentTypes() const = 0;
    // Shows the view with the current (kind, status) of the kinds it is asked about; completes
    // with the user's answer or with an error result. May also fault (the request then faults).
    virtual Tasks::Task<ConsentViewResult> Show(ConsentStatusList consentsStatuses) = 0;
};

// In a view's .cpp: makes it known to the consent service by name (and former names).
//     static const ConsentViewRegistrar<MyView> registrar{"Game.MyView"};
template <class T>
struct ConsentViewRegistrar {
    explicit ConsentViewRegistrar(std::string name, std::vector<std::string> formerNames = {}) {
        [[maybe_unused]] Reflection::ClassRegistrar<T, IConsentView> registrar(
            std::move(name), IConsentView::TypeCategory, std::move(formerNames));
    }
};

}  // namespace Talvane::Privacy
