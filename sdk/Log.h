#pragma once
// The service layer's own log: plain lines on the engine's console, whatever the level,
// naming the class and the method before the detail ("MoPubProvider :: ShowVideo :: General").
// The format forms fill numbered placeholders ("{0}", "{1}") from their arguments.

#include <string>
#include <string_view>
#include <vector>

namespace Tessaro::HyperCasual::Utils {

class Log {
public:
    static void Info(std::string_view message);
    static void Warning(std::string_view message);
    static void Error(std::string_view message);

    template <class... A>
    static void InfoFormat(std::string_view format, const A&... args) {
        Info(Format(format, {ToText(args)...}));
    }
    template <class... A>
    static void WarningFormat(std::string_view format, const A&... args) {
        Warning(Format(format, {ToText(args)...}));
    }
    template <class... A>
    static void ErrorFormat(std::string_view format, const A&... args) {
        Error(Format(format, {ToText(args)...}));
    }

    // "{0}" … "{9}" and beyond replaced by the arguments; a placeholder without an argument
    // and a "{" that starts none are kept as they are.
    static std::string Format(std::string_view format, const std::vector<std::string>& args);

private:
    static std::string ToText(std::string_view s) { return std::string(s); }
    static std::string ToText(const char* s) { return s ? s : ""; }
    static std::string ToText(const std::string& s) { return s; }
    static std::string ToText(bool b) { return b ? "True" : "False"; }
    template <class T>
    static std::string ToText(const T& v) {
        return std::to_string(v);
    }
};

}  // namespace Tessaro::HyperCasual::Utils
