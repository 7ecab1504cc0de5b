/*
 * Puts static methods in front of one process-wide logger. Each message call fetches the logger
 * through an atomic pointer, lets it reject the severity early, and only then wraps the message in
 * a callable that Logger::Deliver uses to obtain the text. Plain text, builders and formats differ
 * in that callable and in little else. While the logger is being constructed, the constructing
 * thread sees a null pointer and takes the Fallback route, whereas other threads wait in Build
 * until the logger is ready.
 */
#pragma once
// The framework's logging facade. Every call captures where it was made (Talvane::SourceLocation),
// and that caller's namespace, class and method become the message's categories
// ("Talvane", "Talvane.CrossPromo", …, "Talvane.CrossPromo.CrossPromoService.Initialize").
//
//     Log::Info("Ready");
//     Log::Warning([&] { return "Slow: " + Describe(state); });   // built only if shown
//     Log::ErrorFormat("Could not load {0} ({1})", name, code);     // formatted only if shown
//
// Builders and formats run once per output that accepts the message and not at all when none
// does; a message nobody accepts costs a load and a mask test. The logger is built on first
// use; code that runs while it is being built (its loaders) writes straight to the engine
// console with the same severities.

#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "foundation/logger/Logger.h"
#include "foundation/logger/SourceLocation.h"

namespace Talvane {

namespace detail {
// Accepts a callable without arguments whose result converts to a string view: a lambda returning
// std::string fits, one returning int does not. A string literal cannot be invoked, so it never
// matches the builder overloads.
template <class F>
concept MessageBuilder =
    std::invocable<F&> && std::convertible_to<std::invoke_result_t<F&>, std::string_view>;

// A format string that remembers where the call was made.
struct FormatAt {
    // The conversion is implicit on purpose of the call syntax: a parameter pack at the end of the
    // format methods leaves no room for a defaulted site, so the site is a default argument here,
    // filled in where the caller's string is converted. Excluding nullptr keeps a null first
    // argument from being read as a format string; it can then only be the context.
    template <class S>
    requires(std::convertible_to<const S&, std::string_view> &&
             !std::is_same_v<std::decay_t<S>, std::nullptr_t>)
        FormatAt(const S& text, Talvane::SourceLocation site = Talvane::SourceLocation::current())
        : text(text), site(site) {}
    // A view of the caller's string, not a copy. It holds for the duration of the logging call,
    // even for a temporary string, and must not be kept longer.
    std::string_view text;
    Talvane::SourceLocation site;
};
}  // namespace detail

// Everything here is static, so no instance is needed. The public methods settle priority, context
// and call site, and the private Send functions do the work.
class Log {
public:
    using Site = Talvane::SourceLocation;
    using Severity = FilteredLogger::Severity;
    using Value = FilteredLogger::MessageArgs::Value;

    // The single logger, built on first use. Throws InvalidOperationException when asked for
    // by the thread that is building it.
    static FilteredLogger::Logger& Logger();
    // False only while the logger is being built.
    static bool IsCreated();
    // Only reads the flag and, unlike IsCreated, never starts a build. Before first use it is
    // therefore false although no logger exists yet.
    static bool IsConstructing() { return isConstructing_.load(std::memory_order_acquire); }

    // Gives false on the thread that is building the logger, whatever the setting will turn out to
    // be.
    static bool AutogenerateCategories();
    // Has no effect when called by the thread that is building the logger; the value is not
    // remembered for later.
    static void SetAutogenerateCategories(bool value);
    // Shares ownership of the configuration with the logger. A call from the building thread is
    // dropped, so a loader has to hand over its configuration through Load instead.
    static void AddConfig(std::shared_ptr<FilteredLogger::Config::ILoggerOutputConfig> config,
                          Site site = Site::current());
    static void RemoveConfig(const FilteredLogger::Config::ILoggerOutputConfig* config);

    // Asks about the logger as a whole at priority 0; the overloads taking a configuration ask
    // about that one alone.
    static bool CanDisplayLog(Severity severity, Site site = Site::current()) {
        return CanDisplay(nullptr, 0, severity, site);
    }
    // Takes integers of every type and converts them to 32 unsigned bits. A negative value wraps,
    // so -1 becomes 4294967295, and a 64-bit 4294967296 becomes 0.
    template <std::integral P>
    static bool CanDisplayLog(P priority, Severity severity, Site site = Site::current()) {
        return CanDisplay(nullptr, static_cast<uint32_t>(priority), severity, site);
    }
    static bool CanDisplayLog(const FilteredLogger::Config::ILoggerOutputConfig* outputConfig,
                              Severity severity, Site site = Site::current()) {
        // The final true marks the question as one about this configuration. A null pointer passed
        // here still takes the per-configuration path rather than turning into the general
        // question.
        return CanDisplay(outputConfig, 0, severity, site, true);
    }
    template <std::integral P>
    static bool CanDisplayLog(const FilteredLogger::Config::ILoggerOutputConfig* outputConfig,
                              P priority, Severity severity, Site site = Site::current()) {
        return CanDisplay(outputConfig, static_cast<uint32_t>(priority), severity, site, true);
    }

// One expansion gives a severity its whole overload set: text, builder and format, each with or
// without priority and context. S names the method (Info), its format variant (InfoFormat) and the
// enumerator (Severity::Info), so it has to be spelled exactly like the enumerator. Priority is a
// template parameter limited to integers, so a context pointer cannot be mistaken for one. The
// bool passed along records which overload was called, which keeps an explicit null context
// distinct from no context at all.
#define TALVANE_LOG_FORMS(S)                                                                       \
    static void S(std::string_view message, Site site = Site::current()) {                         \
        SendText(Severity::S, 0, nullptr, false, site, message);                                   \
    }                                                                                              \
    template <std::integral P>                                                                     \
    static void S(std::string_view message, P priority, Site site = Site::current()) {             \
        SendText(Severity::S, static_cast<uint32_t>(priority), nullptr, false, site, message);     \
    }                                                                                              \
    static void S(std::string_view message, const Engine::Object* context,                         \
                  Site site = Site::current()) {                                                   \
        SendText(Severity::S, 0, context, true, site, message);                                    \
    }                                                                                              \
    template <std::integral P>                                                                     \
    static void S(std::string_view message, P priority, const Engine::Object* context,             \
                  Site site = Site::current()) {                                                   \
        SendText(Severity::S, static_cast<uint32_t>(priority), context, true, site, message);      \
    }                                                                                              \
    template <detail::MessageBuilder F>                                                            \
    static void S(F&& builder, Site site = Site::current()) {                                      \
        SendBuilder(Severity::S, 0, nullptr, false, site, builder);                                \
    }                                                                                              \
    template <detail::MessageBuilder F, std::integral P>                                           \
    static void S(F&& builder, P priority, Site site = Site::current()) {                          \
        SendBuilder(Severity::S, static_cast<uint32_t>(priority), nullptr, false, site, builder);  \
    }                                                                                              \
    template <detail::MessageBuilder F>                                                            \
    static void S(F&& builder, const Engine::Object* context, Site site = Site::current()) {       \
        SendBuilder(Severity::S, 0, context, true, site, builder);                                 \
    }                                                                                              \
    template <detail::MessageBuilder F, std::integral P>                                           \
    static void S(F&& builder, P priority, const Engine::Object* context,                          \
                  Site site = Site::current()) {                                                   \
        SendBuilder(Severity::S, static_cast<uint32_t>(priority), context, true, site, builder);   \
    }                                                                                              \
    template <class... A>                                                                          \
    requires(sizeof...(A) >= 1 && sizeof...(A) <= 3) static void S##Format(                        \
        detail::FormatAt format, const A&... args) {                                               \
        SendFormat(Severity::S, 0, nullptr, false, format, args...);                               \
    }                                                                                              \
    static void S##Format(detail::FormatAt format, const std::vector<Value>& args) {               \
        SendFormat(Severity::S, 0, nullptr, false, format, args);                                  \
    }                                                                                              \
    template <std::integral P, class... A>                                                         \
    requires(sizeof...(A) >= 1 && sizeof...(A) <= 3) static void S##Format(                        \
        P priority, detail::FormatAt format, const A&... args) {                                   \
        SendFormat(Severity::S, static_cast<uint32_t>(priority), nullptr, false, format, args...); \
    }                                                                                              \
    template <std::integral P>                                                                     \
    static void S##Format(P priority, detail::FormatAt format, const std::vector<Value>& args) {   \
        SendFormat(Severity::S, static_cast<uint32_t>(priority), nullptr, false, format, args);    \
    }                                                                                              \
    template <class... A>                                                                          \
    requires(sizeof...(A) >= 1 && sizeof...(A) <= 3) static void S##Format(                        \
        const Engine::Object* context, detail::FormatAt format, const A&... args) {                \
        SendFormat(Severity::S, 0, context, true, format, args...);                                \
    }                                                                                              \
    static void S##Format(const Engine::Object* context, detail::FormatAt format,                  \
                          const std::vector<Value>& args) {                                        \
        SendFormat(Severity::S, 0, context, true, format, args);                                   \
    }                                                                                              \
    template <std::integral P, class... A>                                                         \
    requires(sizeof...(A) >= 1 && sizeof...(A) <= 3) static void S##Format(                        \
        P priority, const Engine::Object* context, detail::FormatAt format, const A&... args) {    \
        SendFormat(Severity::S, static_cast<uint32_t>(priority), context, true, format, args...);  \
    }                                                                                              \
    template <std::integral P>                                                                     \
    static void S##Format(P priority, const Engine::Object* context, detail::FormatAt format,      \
                          const std::vector<Value>& args) {                                        \
        SendFormat(Severity::S, static_cast<uint32_t>(priority), context, true, format, args);     \
    }

    // The format variants take one to three loose arguments after the format string. Four or more
    // have to go in a vector of Value, and a format string alone matches no overload.
    TALVANE_LOG_FORMS(Info)
    TALVANE_LOG_FORMS(Warning)
    TALVANE_LOG_FORMS(Error)
#undef TALVANE_LOG_FORMS

    // Tests only: replaces the process's logger (the old one is kept alive, since another
    // thread may still be delivering through it). Null builds a fresh one on next use.
    static void ReplaceLoggerForTesting(std::unique_ptr<FilteredLogger::Logger> logger);

private:
    // Null while the calling thread is building the logger.
    static FilteredLogger::Logger* Get() {
        // The acquire pairs with the release store in Build: a thread that sees the pointer also
        // sees the fully constructed logger behind it.
        if (auto* logger = logger_.load(std::memory_order_acquire)) return logger;
        return Build();
    }
    // The slow path, reached only when logger_ was read as null. It may block while another thread
    // builds.
    static FilteredLogger::Logger* Build();
    // Writes straight to the engine console; used while the logger is being built.
    static void Fallback(Severity severity, std::string_view text);
    // byConfig, not a null test, decides whether outputConfig counts; callers that leave it false
    // pass null there.
    static bool CanDisplay(const FilteredLogger::Config::ILoggerOutputConfig* outputConfig,
                           uint32_t priority, Severity severity, const Site& site,
                           bool byConfig = false);

    // The text already exists, so this form passes on the caller's view without copying it.
    static void SendText(Severity severity, uint32_t priority, const Engine::Object* context,
                         bool withContext, const Site& site, std::string_view message) {
        auto* logger = Get();
        // Only severity and text survive on this route; priority, context and call site are lost.
        if (!logger) return Fallback(severity, message);
        // Comes before any source is set up, so a severity rejected here costs no text. Passing it
        // settles nothing more: priority and site are first looked at in Deliver.
        if (!logger->MayAccept(severity)) return;
        // Leaves the buffer parameter unused and returns the captured view, which stays valid
        // because the caller's argument outlives this call.
        auto source = [message](std::string&) { return message; };
        logger->Deliver(priority, severity, context, withContext, site,
                        FilteredLogger::MessageSource(source));
    }
    // Takes the builder as an lvalue reference, so a mutable lambda works and the same object can
    // be invoked once for each accepting output.
    template <class F>
    static void SendBuilder(Severity severity, uint32_t priority, const Engine::Object* context,
                            bool withContext, const Site& site, F& builder) {
        auto* logger = Get();
        // The concept promises only a conversion to string_view, so the result goes through that
        // type first; this covers const char* and std::string alike.
        if (!logger) return Fallback(severity, std::string(std::string_view(builder())));
        if (!logger->MayAccept(severity)) return;
        // The return type has to be spelled out. Deduced from "return buffer" it would be
        // std::string, a fresh copy instead of a view of the buffer.
        auto source = [&builder](std::string& buffer) -> std::string_view {
            // A builder often returns a temporary std::string that dies at the end of this
            // statement, so its characters are copied into the buffer first; a view of the result
            // itself would dangle. With two accepting outputs the builder runs twice, and so do
            // its side effects.
            buffer = std::string(std::string_view(builder()));
            return buffer;
        };
        // The source refers to the builder by reference, so it is valid only until this function
        // returns.
        logger->Deliver(priority, severity, context, withContext, site,
                        FilteredLogger::MessageSource(source));
    }
    // Arguments travel by const reference all the way to the formatter, so a rejected message
    // copies none of them.
    template <class... A>
    static void SendFormat(Severity severity, uint32_t priority, const Engine::Object* context,
                           bool withContext, const detail::FormatAt& format, const A&... args) {
        auto* logger = Get();
        // MessageArgs takes loose arguments and a vector alike, so this route needs no case split.
        // The text is formatted exactly once, for the console.
        if (!logger)
            return Fallback(
                severity,
                FilteredLogger::MessageArgs(std::string(format.text), args...).GetMessage());
        // Has to stay ahead of DeliverFormat, whose frame holds the text buffer.
        if (!logger->MayAccept(severity)) return;
        DeliverFormat(*logger, severity, priority, context, withContext, format, args...);
    }
    // Out of line, so that a message nobody takes never sets up the text buffer's frame.
    template <class... A>
    [[gnu::noinline]] static void DeliverFormat(FilteredLogger::Logger& logger, Severity severity,
                                                uint32_t priority, const Engine::Object* context,
                                                bool withContext, const detail::FormatAt& format,
                                                const A&... args) {
        // Declared outside the callable because the returned view points into it and has to
        // outlive the callable's return. Memory it has grown to is also reused for the next
        // output.
        fmt::memory_buffer text;  // on the stack: a usual line needs no allocation
        // Captures by reference, which is enough as long as the source is used only within the
        // Deliver call below.
        auto source = [&](std::string& buffer) -> std::string_view {
            // True when the pack is a vector of Value, as the vector overloads pass it: one
            // vector<Value> takes this branch, while an int and a string take the other. An empty
            // pack would also give true, but the public forms pass at least one argument. Being
            // constexpr, the test also keeps FormatTo from being compiled for a vector.
            if constexpr ((std::is_same_v<A, std::vector<Value>> && ...)) {
                // GetMessage's result is stored in the logger's buffer, since the view returned
                // next needs storage that outlasts this callable.
                buffer =
                    FilteredLogger::MessageArgs(std::string(format.text), args...).GetMessage();
                return buffer;
            } else {
                text.clear();  // formatted afresh for each accepting output
                FilteredLogger::MessageArgs::FormatTo(text, format.text, args...);
                // Pointer and length are both needed, as the buffer does not end in a null
                // character.
                return {text.data(), text.size()};
            }
        };
        // The format methods have no site parameter of their own; the location comes from the
        // FormatAt conversion.
        logger.Deliver(priority, severity, context, withContext, format.site,
                       FilteredLogger::MessageSource(source));
    }

    // Does not own the logger; the list in Log.cpp does. Null until first use, and again after a
    // null replacement. Being inline, it is one variable for all files that include this header.
    static inline std::atomic<FilteredLogger::Logger*> logger_{nullptr};
    // Seen by every thread, so it tells that a build is running but not who runs it; Build
    // compares thread ids for that.
    static inline std::atomic<bool> isConstructing_{false};
};

}  // namespace Talvane
