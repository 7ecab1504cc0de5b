#pragma once
// The configuration file shipped with the application: a text resource holding an XML property
// list whose root is a dictionary of string keys, read with libplist. Values are kept in their
// text form, which is how every reader uses them ("TRUE" flags, ids, numbers as text).

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Tessaro::HyperCasual {

struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

class PropertyList {
public:
    using Dictionary = std::unordered_map<std::string, std::string, TextHash, std::equal_to<>>;

    // The root dictionary; nullopt when the bytes are not a property list or its root is not a
    // dictionary. Each value that is not text is described in `problems` (texts are what the
    // file should hold): numbers keep their decimal form, booleans read "True"/"False" (so
    // they never equal "TRUE"), dictionaries, arrays, data and dates read as the empty text.
    static std::optional<Dictionary> Parse(std::string_view bytes,
                                           std::vector<std::string>* problems);
};

}  // namespace Tessaro::HyperCasual
