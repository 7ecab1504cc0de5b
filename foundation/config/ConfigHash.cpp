#include "foundation/config/ConfigHash.h"

namespace Talvane::Data::Config {

// Set by the build from content/Resources/Core/config.json.
const char* const ConfigHash::HashValue = TALVANE_CONFIG_HASH;

}  // namespace Talvane::Data::Config
