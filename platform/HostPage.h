#pragma once
// What the desktop web view shows of a cross-promotion host page: the texts and colours it
// finds in the page (see HostPageReader).

#include <optional>
#include <string>

#include "engine/core/Math.h"

namespace Platform {

struct HostPage {
    std::string title;         // <title>
    std::string heading;       // the first <h1>
    std::string text;          // the first <p>
    std::string callToAction;  // the first <a> or <button>
    // The body's data-background and data-accent ("#rrggbb"), when given and well formed.
    std::optional<Engine::Color> background;
    std::optional<Engine::Color> accent;
    // The page has a <video> or <img> whose source is the "$asset_path_0$" placeholder, the
    // slot the advert's video goes in.
    bool hasVideoSlot = false;
};

}  // namespace Platform
