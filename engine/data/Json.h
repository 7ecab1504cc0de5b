#pragma once
// The JSON type of content files and the small helpers every reader and writer shares.
// Objects keep their keys in file order, so files written back read like the ones people wrote.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace Engine {

using Json = nlohmann::ordered_json;

namespace JsonPointer {
// Appends one reference token, escaped ("~" → "~0", "/" → "~1").
inline void Append(std::string& pointer, std::string_view token) {
    pointer += '/';
    for (char c : token) {
        if (c == '~')
            pointer += "~0";
        else if (c == '/')
            pointer += "~1";
        else
            pointer += c;
    }
}
inline void Append(std::string& pointer, size_t index) {
    pointer += '/';
    pointer += std::to_string(index);
}
inline std::string Join(std::string pointer, std::string_view token) {
    Append(pointer, token);
    return pointer;
}
inline std::string Join(std::string pointer, size_t index) {
    Append(pointer, index);
    return pointer;
}
}  // namespace JsonPointer

// A short name of a value's JSON type for error messages ("a string", "an array").
inline const char* DescribeJsonType(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "a boolean";
        case Json::value_t::string:
            return "a string";
        case Json::value_t::array:
            return "an array";
        case Json::value_t::object:
            return "an object";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "an integer";
        case Json::value_t::number_float:
            return "a number";
        default:
            return "an unsupported value";
    }
}

}  // namespace Engine
