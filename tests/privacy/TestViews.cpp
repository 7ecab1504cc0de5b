// The scripted views, known to the consent service by these names.
#include "privacy/PrivacySupport.h"

namespace PrivacyTest {
namespace {
const ConsentViewRegistrar<ScriptedView> scripted{"Tests.ScriptedView", {"Tests.OldScriptedView"}};
const ConsentViewRegistrar<SecondScriptedView> second{"Tests.SecondScriptedView"};
const ConsentViewRegistrar<NarrowView> narrow{"Tests.NarrowView"};
const ConsentViewRegistrar<ThrowingView> throwing{"Tests.ThrowingView"};
}  // namespace
}  // namespace PrivacyTest
