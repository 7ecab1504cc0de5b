/*
 * Turns JSON text into a parsed document and checks the members taken from it, throwing
 * ContentError at the first problem. ParseJson comes first: it checks nesting, parses, and on
 * failure turns a byte position into a line and column. The other checks then work on the parsed
 * object and report places as JSON pointers. No state is kept between calls; the file and pointer
 * arguments serve only the error reports.
 */
#include "engine/data/ContentParse.h"

#include <algorithm>

#include "engine/core/ContentError.h"
#include "engine/data/JsonNesting.h"

namespace Engine {

namespace {
// Where parsing stopped, for an error that does not carry it (a number too large for a double
// is reported as out of range, without a position): a second pass that only notes the place.
class ErrorPlace final : public Json::json_sax_t {
public:
    size_t byte = 0;
    // Returning true from a value handler tells the parser to go on. The values are dropped, so
    // this pass builds no tree.
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(size_t) override { return true; }
    bool end_array() override { return true; }
    // Recording the position and returning false ends the pass without an exception, so ParseJson
    // gets control back and can build its own error.
    bool parse_error(size_t position, const std::string&, const Json::exception&) override {
        byte = position;
        return false;
    }
};

// "line L, column C" of the character at `at`.
std::string LineAndColumn(std::string_view text, size_t at) {
    size_t line = 1, column = 1;
    for (size_t i = 0; i < at && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}
}  // namespace

Json ContentParse::ParseJson(const std::string& file, std::string_view text) {
    // Checked on the raw text before parsing, so input that is too deep never becomes a tree.
    if (size_t at = JsonNesting::FirstTooDeep(text); at != std::string_view::npos)
        throw ContentError(file, LineAndColumn(text, at),
                           "nested deeper than " + std::to_string(JsonNesting::kLimit) +
                               " levels of arrays and objects");
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
        // Syntax errors say where they are; the others are found again.
        size_t byte = 0;
        if (const auto* syntax = dynamic_cast<const Json::parse_error*>(&e)) {
            byte = syntax->byte;
        } else {
            ErrorPlace place;
            Json::sax_parse(text.begin(), text.end(), &place);
            byte = place.byte;
        }
        // The byte is 1-based and points just past the offending character.
        const std::string place =
            LineAndColumn(text, byte > 0 ? std::min<size_t>(byte - 1, text.size()) : 0);
        // A syntax error keeps only what follows the first ": ", since the place is reported
        // separately. Other errors lose just the bracketed tag, leaving for example "number
        // overflow parsing '1e999'".
        std::string why = e.what();
        // Drop the library's "[json.exception.parse_error.101] parse error at line 1, …: " and
        // the like.
        if (auto p = why.find(": ");
            p != std::string::npos && why.find("syntax error") != std::string::npos)
            why = why.substr(p + 2);
        else if (why.rfind("[json.exception.", 0) == 0 && why.find("] ") != std::string::npos)
            why = why.substr(why.find("] ") + 2);
        throw ContentError(file, place, "invalid JSON: " + why);
    }
}

void ContentParse::CheckKeys(const std::string& file, const std::string& pointer,
                             const Json& object, std::initializer_list<std::string_view> allowed) {
    for (auto it = object.begin(); it != object.end(); ++it) {
        // The list of allowed keys is put together only once a key has failed, and the first
        // unknown key ends the check.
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
    // Exact comparison is too strict for numbers: the parser stores 5 as unsigned, which differs
    // from number_integer. An integer request therefore takes signed and unsigned values, and a
    // float request takes 5 as well as 5.0. A member that is present but null counts as a wrong
    // type, not as absent.
    bool ok = it->type() == type;
    if (type == Json::value_t::number_integer) ok = it->is_number_integer();
    if (type == Json::value_t::number_float) ok = it->is_number();
    if (!ok) {
        // A default value of the wanted type lets DescribeJsonType word both halves of the message
        // alike.
        Json sample(type);
        const char* want = type == Json::value_t::number_integer ? "an integer"
                           : type == Json::value_t::number_float ? "a number"
                                                                 : DescribeJsonType(sample);
        throw ContentError(file, JsonPointer::Join(pointer, key),
                           std::string("expected ") + want + ", found " + DescribeJsonType(*it));
    }
    // Points into the caller's object, so it is valid only while that object lives and the member
    // stays in place.
    return &*it;
}

}  // namespace Engine
