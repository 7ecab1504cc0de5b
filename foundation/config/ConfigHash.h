#pragma once
// The MD5 digest of the packed configuration document, recorded when the program was built.

namespace Talvane::Data::Config {

class ConfigHash {
public:
    static const char* const HashValue;
};

}  // namespace Talvane::Data::Config
