#pragma once
// `--load-asset NAME`: loads configured resources of the "CoreAssets" node at start-up through
// the assets service, and records each outcome in the event log ("asset_loaded"). A resource
// whose variant names an asset bundle (`resourceName`) loads as a bundle, every file of it into
// the asset database; any other as an image.

#include <string>
#include <vector>

namespace App {

class RemoteAssetsLoad {
public:
    // After the framework started. Unknown names and failures are recorded, never fatal.
    static void Start(const std::vector<std::string>& resourceNames);
    // Drops what was loaded (before the engine is reset).
    static void Clear();
};

}  // namespace App
