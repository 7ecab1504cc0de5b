#pragma once
// Checks shared by the content readers: JSON syntax with line and column, allowed keys, typed
// members. Each failure is a ContentError naming the file, the place and the reason.

#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/data/Json.h"

namespace Engine {

class ContentParse {
public:
    // Parses JSON text; a syntax error names "line L, column C" as its place.
    static Json ParseJson(const std::string& file, std::string_view text);
    // Every key of `object` must be one of `allowed`.
    static void CheckKeys(const std::string& file, const std::string& pointer, const Json& object,
                          std::initializer_list<std::string_view> allowed);
    // A member that must be a string (present); `pointer` is the member's place.
    static std::string RequireString(const std::string& file, const std::string& pointer,
                                     const Json& object, const char* key);
    // Optional members: null when absent, ContentError when of another type.
    static const Json* OptionalOf(const std::string& file, const std::string& pointer,
                                  const Json& object, const char* key, Json::value_t type);
};

}  // namespace Engine
