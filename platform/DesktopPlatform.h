#pragma once
// Installs the desktop's platform services into the engine: the URL opener and the
// advertising identifier. The bridge's classes need no installing (they register when the
// library loads).

namespace Platform {

class DesktopPlatform {
public:
    static void Install();
    // Takes them out again (the engine then refuses those calls with a warning).
    static void Uninstall();
};

}  // namespace Platform
