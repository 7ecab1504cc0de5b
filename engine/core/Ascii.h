#pragma once
// Case and letter tests for protocol text (header names, language codes): ASCII only, the same
// in every locale, and defined for every byte, also those of 0x80 and above that arrive from
// the network (the <cctype> functions are undefined for a negative char and fold Latin-1
// letters in some locales).

#include <string>
#include <string_view>

namespace Engine {

class Ascii {
public:
    static constexpr char ToLower(char c) { return IsUpper(c) ? char(c - 'A' + 'a') : c; }
    static constexpr char ToUpper(char c) { return IsLower(c) ? char(c - 'a' + 'A') : c; }
    static constexpr bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
    static constexpr bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
    static constexpr bool IsAlpha(char c) { return IsUpper(c) || IsLower(c); }
    static constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    static constexpr bool IsAlnum(char c) { return IsAlpha(c) || IsDigit(c); }

    static constexpr bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (ToLower(a[i]) != ToLower(b[i])) return false;
        return true;
    }
    static std::string ToLower(std::string_view s) {
        std::string out(s);
        for (char& c : out) c = ToLower(c);
        return out;
    }
    static std::string ToUpper(std::string_view s) {
        std::string out(s);
        for (char& c : out) c = ToUpper(c);
        return out;
    }
};

}  // namespace Engine
