#include "engine/data/ContentParse.h"

#include <algorithm>

#include "engine/core/ContentError.h"

namespace Engine {

Json ContentParse::ParseJson(const std::string& file, std::string_view text) {
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& e) {
        // e.byte is 1-based and points just past the offending character.
        size_t at = e.byte > 0 ? std::min<size_t>(e.byte - 1, text.size()) : 0;
        size_t line = 1, column = 1;
        for (size_t i = 0; i < at; ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        std::string why = e.what();
        // Drop the library's "[json.exception.parse_error.101] parse error at line 1, …: "
        if (auto p = why.find(": ");
            p != std::string::npos && why.find("syntax error") != std::string::npos)
            why = why.substr(p + 2);
        throw ContentError(file,
                           "line " + std::to_string(line) + ", column " + std::to_string(column),
                           "invalid JSON: " + why);
    }
}

void ContentParse::CheckKeys(const std::string& file, const std::string& pointer,
                             const Json& object, std::initializer_list<std::string_view> allowed) {
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (std::find(allowed.begin(), allowed.end(), it.key()) != allowed.end()) continue;
        std::string list;
        for (auto a : allowed) list += (list.empty() ? "" : ", ") + std::string(a);
        throw ContentError(file, JsonPointer::Join(pointer, it.key()),
                           "unknown key '" + it.key() + "' (allowed: " + list + ")");
    }
}

std::string ContentParse::RequireString(const std::string& file, const std::string& pointer,
                                        const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end())
        throw ContentError(file, pointer, std::string("'") + key + "' is missing");
    if (!it->is_string())
        throw ContentError(file, pointer,
                           std::string("expected a string, found ") + DescribeJsonType(*it));
    return it->get<std::string>();
}

const Json* ContentParse::OptionalOf(const std::string& file, const std::string& pointer,
                                     const Json& object, const char* key, Json::value_t type) {
    auto it = object.find(key);
    if (it == object.end()) return nullptr;
    bool ok = it->type() == type;
    if (type == Json::value_t::number_integer) ok = it->is_number_integer();
    if (type == Json::value_t::number_float) ok = it->is_number();
    if (!ok) {
        Json sample(type);
        const char* want = type == Json::value_t::number_integer ? "an integer"
                           : type == Json::value_t::number_float ? "a number"
                                                                 : DescribeJsonType(sample);
        throw ContentError(file, JsonPointer::Join(pointer, key),
                           std::string("expected ") + want + ", found " + DescribeJsonType(*it));
    }
    return &*it;
}

}  // namespace Engine
