#pragma once
// Packed text resources under content/Resources, looked up by path without extension
// ("Core/config" finds Core/config.json, "Android/AndroidConfiguration" a .plist or .xml).

#include <optional>
#include <string>
#include <string_view>

namespace Engine {

class Resources {
public:
    // The file's text, or nullopt when there is no such resource. The path may not leave the
    // resources folder ("..", absolute paths are refused).
    static std::optional<std::string> LoadText(std::string_view path);
    static bool Exists(std::string_view path);
};

}  // namespace Engine
