// The nesting scan that readers of outside data run before parsing.

#include <gtest/gtest.h>

#include <string>

#include "engine/data/JsonNesting.h"

namespace {
using Engine::JsonNesting;

TEST(JsonNesting, FindsTheFirstBracketBeyondTheLimit) {
    struct Case {
        std::string text;
        size_t limit;
        size_t expected;  // npos: within the limit
    };
    const size_t none = std::string::npos;
    const Case cases[] = {
        {"", 0, none},
        {"17", 0, none},
        {"[]", 0, 0},
        {"[]", 1, none},
        {R"({"a": [1, {"b": []}]})", 4, none},
        {R"({"a": [1, {"b": []}]})", 3, 16},
        // Siblings do not add up; closing brackets give levels back.
        {"[[], [], [[]]]", 2, 10},
        {"[[], [], [[]]]", 3, none},
        // Brackets inside strings, escaped quotes included, are text.
        {R"(["[[[[", "\"[[[", "\\"])", 1, none},
        {R"(["\\", [0]])", 1, 7},
        // Stray closers and cut-short text are scanned without complaint (the parser refuses
        // them).
        {"]]]][", 0, 4},
        {"[[[", 2, 2},
        {std::string(100000, '[') + std::string(100000, ']'), JsonNesting::kLimit,
         JsonNesting::kLimit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40) + " limit " + std::to_string(c.limit));
        EXPECT_EQ(JsonNesting::FirstTooDeep(c.text, c.limit), c.expected);
        EXPECT_EQ(JsonNesting::Within(c.text, c.limit), c.expected == none);
    }
}

}  // namespace
