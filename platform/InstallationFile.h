#pragma once
// A value made once per installation and kept as one line in a file of the persistent data
// folder (the stand-ins' attribution id, analytics instance id, push token). Thread-safe.

#include <functional>
#include <string>

namespace Platform {

class InstallationFile {
public:
    // The value in `fileName`; when the file is missing or its line is not `valid`, a new
    // value from `make` is written (beside and renamed over) and answered, and `made` is set.
    // A value that cannot be kept serves this run (with a warning). Values are remembered per
    // file path, so later calls do not read the file again.
    static std::string ReadOrMake(const std::string& fileName,
                                  const std::function<bool(const std::string&)>& valid,
                                  const std::function<std::string()>& make, bool* made = nullptr);
    // `digits` random lower-case hexadecimal digits.
    static std::string RandomHex(size_t digits);
    // Forgets the remembered values (tests that change the data folder).
    static void Forget();
};

}  // namespace Platform
