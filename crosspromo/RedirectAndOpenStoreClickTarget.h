#pragma once
// Resolves an advert's tracking link by hand and opens the store: the link is requested
// without following redirects; a 302's "Location" is the store address (a Play web store
// page becomes the store app's own "market://details?..." link with the same query), any other
// answer keeps the tracking link. When the request cannot reach the server at all, the tracking
// link itself is opened. Only http and https addresses are ever opened from the advert's data
// or the server's answer (plus the market link built here): a click address of another kind
// answers false (the next target is asked), a redirect to one is refused and logged, and
// nothing is opened for that click.

#include "crosspromo/IClickTarget.h"

namespace Talvane::CrossPromo {

class RedirectAndOpenStoreClickTarget final : public IClickTarget {
public:
    static constexpr const char* FullName = "Talvane.CrossPromo.RedirectAndOpenStoreClickTarget";
    // The public host of the Play store's web pages.
    static constexpr const char* PlayStoreHost = "play.google.com";

    int32_t Priority() const override { return 80; }
    // The engine's web request is the client: nothing to set up.
    void Initialize() override {}
    void Deinitialize() override {}
    Tasks::Task<bool> ExecuteClick(AdUnit adUnit, DisplayedAdInfo adInfo) override;

    // The address to open for a tracking link and its answer; empty when it must not be opened.
    static std::string StoreAddress(const std::string& trackingUrl, long status,
                                    const std::string& location);
};

}  // namespace Talvane::CrossPromo
