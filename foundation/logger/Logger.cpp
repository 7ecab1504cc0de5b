/*
 * Keeps the registered configurations as immutable snapshots and walks the current one to deliver
 * messages. AddConfig and RemoveConfig copy the list under the write mutex, change the copy and
 * give it to Publish, which swaps one atomic pointer. The Log and LogFormat overloads ask
 * MayAccept first and then go to Deliver, which puts each configuration through CanDisplayLog.
 * Category rules are matched against dotted names parsed from the compiler's spelling of the
 * calling function. Construction publishes the built-in output before any loader runs, because
 * loaders add to that list.
 */
#include "foundation/logger/Logger.h"

#include <algorithm>
#include <unordered_map>

#include "foundation/logger/DefaultOutputConfig.h"
#include "foundation/logger/LoggerOutputInitializer.h"
#include "foundation/reflection/ClassRegistry.h"

namespace Talvane::FilteredLogger {
namespace {
// Counts the segments of a dotted name: "A.B.C" gives 3, and a name without dots gives 1.
size_t Depth(const std::string& category) {
    return static_cast<size_t>(std::count(category.begin(), category.end(), '.')) + 1;
}

// Index of the '(' that opens the parameter list ending at `close`, or npos.
size_t MatchingOpen(std::string_view s, size_t close) {
    // Scanning backwards from `close` counts nested parentheses: in "f(int (*)(int))" the inner
    // pairs cancel out and the depth returns to 0 only at index 1. `close` must be the index of a
    // ')'.
    int depth = 0;
    for (size_t i = close + 1; i-- > 0;) {
        if (s[i] == ')') ++depth;
        if (s[i] == '(' && --depth == 0) return i;
    }
    return std::string_view::npos;
}

// Drops everything between angle brackets at any nesting: "Ns::Box<std::vector<int>>::Add" becomes
// "Ns::Box::Add". A '>' seen at depth 0 is kept, so "operator->" survives.
std::string StripTemplateArguments(std::string_view s) {
    std::string out;
    int depth = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        // "operator<", "operator<<" and friends are names, not brackets.
        if (c == '<' && i >= 8 && s.substr(i - 8, 8) == "operator") {
            while (i < s.size() && (s[i] == '<' || s[i] == '=')) out += s[i++];
            // The inner loop stops one past the operator's characters, and the for loop's own
            // increment would otherwise skip the next one.
            --i;
            continue;
        }
        if (c == '<') {
            ++depth;
        } else if (c == '>' && depth > 0) {
            --depth;
        } else if (depth == 0) {
            out += c;
        }
    }
    return out;
}
}  // namespace

Logger::Logger() {
    Construct(nullptr);
}

// The vector is a by-value parameter, so Construct is free to move from it through the pointer.
Logger::Logger(std::vector<std::shared_ptr<ILoggerOutputConfigLoader>> loaders) {
    Construct(&loaders);
}

// Defined here because the header only forward-declares LoggerOutputInitializer, and unique_ptr
// needs the complete type to delete it. initializer_ is the last member, so it and its
// subscriptions are destroyed before the snapshots.
Logger::~Logger() = default;

void Logger::Construct(std::vector<std::shared_ptr<ILoggerOutputConfigLoader>>* loaders) {
    // Step 1 and 2: the built-in output, with the default still unset.
    auto empty = std::make_unique<Snapshot>();
    // Readers dereference current_ without a null check, so an empty snapshot goes in before
    // anything else. Moving the unique_ptr into snapshots_ does not move the object, so the stored
    // pointer stays valid.
    current_.store(empty.get(), std::memory_order_release);
    snapshots_.push_back(std::move(empty));
    std::vector<Warning> warnings;
    builtIn_ = ProcessConfig(std::make_shared<Config::DefaultOutputConfig>(),
                             *current_.load(std::memory_order_relaxed), warnings);
    // Filled in by hand and not through Publish, which would already make builtIn_ the default
    // configuration.
    auto first = std::make_unique<Snapshot>();
    if (builtIn_) {
        first->list.push_back(builtIn_);
        first->configs.push_back(builtIn_->config.get());
    }
    current_.store(first.get(), std::memory_order_release);
    snapshots_.push_back(std::move(first));
    // Step 3: the loaders' configurations.
    initializer_ = loaders ? std::make_unique<LoggerOutputInitializer>(*this, std::move(*loaders))
                           : std::make_unique<LoggerOutputInitializer>(*this);
    // Runs only after initializer_ is assigned, since loading calls back into AddConfig on this
    // logger.
    initializer_->LoadOutputsConfigs();
}

// Checks a configuration against `current` and prepares its list entry without publishing
// anything. Null means it was refused, with the reason in `warnings`. The warnings are returned
// and not logged here because AddConfig calls this while holding writeMutex_.
std::shared_ptr<const Logger::OutputConfiguration> Logger::ProcessConfig(
    const std::shared_ptr<Config::ILoggerOutputConfig>& config, const Snapshot& current,
    std::vector<Warning>& warnings) const {
    // Identity is the object, not its contents: two equal but separate configuration objects are
    // both accepted.
    for (const auto& oc : current.list) {
        if (oc->config == config) {
            warnings.push_back({"You are trying to load already loaded config."});
            return nullptr;
        }
    }
    auto result = std::make_shared<OutputConfiguration>();
    result->config = config;
    result->outputType = config->OutputProviderType();
    // Outputs of one class are shared between configurations.
    for (const auto& oc : current.list) {
        // Only the current list is searched, so once the last configuration of an output type is
        // removed, adding one again creates a new output.
        if (oc->outputType == result->outputType && oc->output) {
            result->output = oc->output;
            break;
        }
    }
    if (!result->output)
        result->output = Reflection::CreateInstance<Output::ILoggerOutput>(
            result->outputType, Output::OutputTypeCategory);
    // Refusing here guarantees that every listed configuration has an output, which Deliver calls
    // without checking.
    if (!result->output) {
        warnings.push_back({"Output config '" + Reflection::FullName(typeid(*config)) +
                            "' names no logger output class that can be created; it was not "
                            "registered."});
        return nullptr;
    }
    // A null category list leaves sortedCategories empty, and CanDisplayLog then filters by
    // severity alone.
    if (const auto* categories = config->Categories()) {
        // Sorts a copy, so the configuration's own list keeps its order.
        std::vector<Config::CategoryConfig> sorted = *categories;
        // Deepest names come first so that the most specific rule is met first: "A", "A.B.C",
        // "A.B" becomes "A.B.C", "A.B", "A". The sort must be stable, because duplicates have
        // equal depth and the one listed first in the configuration has to win.
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
            return Depth(a.category) > Depth(b.category);
        });
        // Keep the first of each name; report the names that occurred more than once.
        std::vector<std::string> duplicated;
        std::vector<Config::CategoryConfig> unique;
        for (auto& c : sorted) {
            bool seen = false;
            for (const auto& u : unique) seen = seen || u.category == c.category;
            if (!seen) {
                unique.push_back(std::move(c));
            } else if (std::find(duplicated.begin(), duplicated.end(), c.category) ==
                       duplicated.end()) {
                // A name is noted once however often it repeats, so the warning lists it a single
                // time.
                duplicated.push_back(c.category);
            }
        }
        if (!duplicated.empty()) {
            // Group order is the order of first appearance in the sorted list.
            std::vector<std::string> ordered;
            // `duplicated` is ordered by second occurrence, so it is rebuilt from `unique`: for X,
            // Y, Y, X it holds Y, X, while the warning lists X, Y.
            for (const auto& u : unique)
                if (std::find(duplicated.begin(), duplicated.end(), u.category) != duplicated.end())
                    ordered.push_back(u.category);
            std::string text = "Output config '" + Reflection::FullName(typeid(*config)) +
                               "' contains duplicate categories:\n";
            for (const auto& name : ordered) text += name + "\n";
            text +=
                "First found category will be used and duplicates will be removed. Remove "
                "duplicates from config to get rid of this warning.";
            warnings.push_back({std::move(text)});
        }
        result->sortedCategories = std::move(unique);
    }
    return result;
}

// Builds a complete snapshot from `list` and makes it current. Callers hold writeMutex_, which
// also guards snapshots_.
void Logger::Publish(ConfigurationList list) {
    auto next = std::make_unique<Snapshot>();
    next->list = std::move(list);
    for (const auto& oc : next->list) {
        // These raw pointers stay valid because the list in the same snapshot owns the
        // configurations.
        next->configs.push_back(oc->config.get());
        // The first configuration in list order that disables the built-in output becomes the
        // default.
        if (!next->defaultConfiguration && oc->config->DisableBuiltInOutput())
            next->defaultConfiguration = oc.get();
    }
    // The built-in configuration is the fallback whether or not the list contains it, and this
    // stays null if it could not be created.
    if (!next->defaultConfiguration) next->defaultConfiguration = builtIn_.get();
    // The release store pairs with the acquire loads in the readers, so a thread that sees the new
    // pointer also sees the filled snapshot. Nothing in it may change after this point.
    current_.store(next.get(), std::memory_order_release);
    snapshots_.push_back(std::move(next));
}

// Registers a configuration at the end of the list, which is also the delivery order. A null
// configuration is ignored, and a refused one changes nothing but produces a warning.
void Logger::AddConfig(std::shared_ptr<Config::ILoggerOutputConfig> config,
                       Talvane::SourceLocation site) {
    if (!config) return;
    std::vector<Warning> warnings;
    {
        // The lock covers reading, copying and publishing together; otherwise two writers could
        // start from the same list and one change would be lost.
        std::lock_guard lock(writeMutex_);
        const Snapshot& current = *current_.load(std::memory_order_acquire);
        auto processed = ProcessConfig(config, current, warnings);
        if (processed) {
            ConfigurationList list = current.list;
            // Only the list entry goes away; builtIn_ keeps the configuration alive so that
            // RemoveConfig can put it back.
            if (config->DisableBuiltInOutput())
                std::erase_if(list, [&](const auto& oc) { return oc == builtIn_; });
            list.push_back(std::move(processed));
            Publish(std::move(list));
        }
    }
    // Delivered after the lock is released: an output may register a configuration from its own
    // Log call, and writeMutex_ is not recursive.
    for (const auto& w : warnings) {
        // MessageSource keeps only the address of the callable, so the lambda has to be a named
        // local that outlives Deliver.
        auto source = [&](std::string&) -> std::string_view { return w.text; };
        Deliver(DefaultPriority, Severity::Warning, nullptr, false, site, MessageSource(source));
    }
}

// Finds the configuration by address; a null or unregistered pointer changes nothing.
void Logger::RemoveConfig(const Config::ILoggerOutputConfig* config) {
    std::lock_guard lock(writeMutex_);
    const Snapshot& current = *current_.load(std::memory_order_acquire);
    auto it = std::find_if(current.list.begin(), current.list.end(),
                           [&](const auto& oc) { return oc->config.get() == config; });
    if (it == current.list.end()) return;
    bool disabledBuiltIn = (*it)->config->DisableBuiltInOutput();
    ConfigurationList list = current.list;
    // `it` points into the published list, so its position is carried over to the copy as an
    // offset.
    list.erase(list.begin() + (it - current.list.begin()));
    // The built-in output comes back, at the end of the list, only if the removed configuration
    // disabled it, no remaining one does and it is not listed already.
    if (disabledBuiltIn) {
        bool another = std::any_of(list.begin(), list.end(), [](const auto& oc) {
            return oc->config->DisableBuiltInOutput();
        });
        bool present = std::find(list.begin(), list.end(), builtIn_) != list.end();
        if (!another && !present && builtIn_) list.push_back(builtIn_);
    }
    Publish(std::move(list));
}

bool Logger::CanDisplayLog(uint32_t priority, Severity severity, Categories& categories,
                           const Talvane::SourceLocation& site) const {
    const OutputConfiguration* d = DefaultOutputConfiguration();
    return CanDisplayLog(d, priority, severity, categories, site);
}

bool Logger::CanDisplayLog(const Config::ILoggerOutputConfig* outputConfig, uint32_t priority,
                           Severity severity, Categories& categories,
                           const Talvane::SourceLocation& site) const {
    const Snapshot& current = *current_.load(std::memory_order_acquire);
    for (const auto& oc : current.list)
        if (oc->config.get() == outputConfig)
            return CanDisplayLog(oc.get(), priority, severity, categories, site);
    return true;
}

// Asks the severity filter first, then the category rules. The first rule naming one of the
// message's categories decides alone, and a message that matches no rule is accepted. With "A.B"
// at minimum priority 5 and "A" at 0, a message from A.B with priority 3 is refused by "A.B" and
// never reaches "A".
bool Logger::CanDisplayLog(const OutputConfiguration* configuration, uint32_t priority,
                           Severity severity, Categories& categories,
                           const Talvane::SourceLocation& site) const {
    if (!configuration) return true;
    if (!Accepts(configuration->config->TypeFilter(), severity)) return false;
    if (configuration->sortedCategories.empty()) return true;
    // Absent means not derived yet. When categories are not to be derived, or the caller has none,
    // the message passes without category filtering.
    if (!categories) {
        if (!AutogenerateCategories()) return true;
        GenerateCategoriesFromCaller(site, categories);
        if (!categories) return true;
    }
    if (categories->empty()) return true;
    // Rules are the outer loop so that rule depth, not the order of the message's categories, sets
    // precedence.
    for (const auto& rule : configuration->sortedCategories) {
        for (const auto& name : *categories) {
            if (rule.category == name)
                return Accepts(static_cast<Severity>(rule.logTypeFilter), severity) &&
                       priority >= rule.minimumPriority;
        }
    }
    return true;
}

// Walks the list by index and not by iterator, because the list can be replaced between steps. A
// configuration that an output appends during delivery is therefore reached by the same message.
void Logger::Deliver(uint32_t priority, Severity severity, const Engine::Object* context,
                     bool withContext, const Talvane::SourceLocation& site, MessageSource source) {
    Categories categories;  // derived at most once, shared by all outputs of this message
    // Shared by all outputs of the message, so a later formatting can reuse its storage.
    std::string buffer;
    for (size_t i = 0;; ++i) {
        // The list is re-read at every step: an output may register another configuration.
        const Snapshot& current = *current_.load(std::memory_order_acquire);
        if (i >= current.list.size()) break;
        // This reference stays valid while the output runs, even if the output publishes a new
        // list, because retired snapshots are kept.
        const OutputConfiguration& oc = *current.list[i];
        // Checked before the text is requested, so a refusing output causes no formatting.
        if (!CanDisplayLog(&oc, priority, severity, categories, site)) continue;
        std::string_view text = source(buffer);
        // Decided by the flag and not by the pointer: a null context given by the caller still
        // reaches the operation that takes a context.
        if (withContext) {
            oc.output->Log(text, priority, severity, context);
        } else {
            oc.output->Log(text, priority, severity);
        }
    }
}

void Logger::Log(std::string_view message, uint32_t priority, Severity severity,
                 Talvane::SourceLocation site) {
    if (!MayAccept(severity)) return;
    // The text already exists, so the buffer is ignored and each output gets the caller's own
    // view. Delivery is synchronous, so that view outlives its use.
    auto source = [&](std::string&) { return message; };
    Deliver(priority, severity, nullptr, false, site, MessageSource(source));
}

// Differs from the overload without context only in passing `withContext` as true, even for a null
// context.
void Logger::Log(std::string_view message, uint32_t priority, Severity severity,
                 const Engine::Object* context, Talvane::SourceLocation site) {
    if (!MayAccept(severity)) return;
    auto source = [&](std::string&) { return message; };
    Deliver(priority, severity, context, true, site, MessageSource(source));
}

// Formatting waits inside the source, so a message that every output refuses is never formatted,
// and one accepted by two outputs is formatted twice.
void Logger::LogFormat(const MessageArgs& messageArgs, uint32_t priority, Severity severity,
                       Talvane::SourceLocation site) {
    if (!MayAccept(severity)) return;
    auto source = [&](std::string& buffer) -> std::string_view {
        buffer = messageArgs.GetMessage();
        // The view points into Deliver's buffer and is valid only until the source runs again.
        return buffer;
    };
    Deliver(priority, severity, nullptr, false, site, MessageSource(source));
}

void Logger::LogFormat(const MessageArgs& messageArgs, uint32_t priority, Severity severity,
                       const Engine::Object* context, Talvane::SourceLocation site) {
    if (!MayAccept(severity)) return;
    auto source = [&](std::string& buffer) -> std::string_view {
        buffer = messageArgs.GetMessage();
        return buffer;
    };
    Deliver(priority, severity, context, true, site, MessageSource(source));
}

// Cuts the signature down step by step: template clause, lambda suffix, parameter list, return
// type, template arguments. "static int Ns::Box<T>::Get(int) const [with T = int]" leaves
// "Ns::Box<T>::Get" between the last outer blank and the '(', and ends as "Ns.Box.Get".
std::string Logger::CallerName(std::string_view s) {
    // GCC and Clang spell a function as "[static] Ret Ns::Class<T>::Method(Args) const
    // [with T = …]"; code in a lambda adds "::<lambda(…)>" after the enclosing function.
    if (auto with = s.rfind(" [with "); with != std::string_view::npos) s = s.substr(0, with);
    // Has to precede the search for ')', or the lambda's parameter list would be taken for the
    // function's.
    if (auto lambda = s.find("::<lambda"); lambda != std::string_view::npos)
        s = s.substr(0, lambda);
    // Searching from the end steps over trailing qualifiers such as "const".
    size_t close = s.rfind(')');
    if (close == std::string_view::npos) return {};
    size_t open = MatchingOpen(s, close);
    if (open == std::string_view::npos || open == 0) return {};
    // The name runs back from the parameter list to a blank outside brackets.
    int depth = 0;
    // Stays 0 when no blank is found, as for a constructor: "Ns::A::A(int)" has no return type to
    // cut off.
    size_t start = 0;
    for (size_t i = open; i-- > 0;) {
        char c = s[i];
        if (c == '>' || c == ')') ++depth;
        if (c == '<' || c == '(') --depth;
        // Blanks inside brackets, as in "Map<int, char>", do not end the name. '*' and '&' do,
        // since a compiler may write them directly against it, as in "int &Ns::F()".
        if (depth == 0 && (c == ' ' || c == '*' || c == '&')) {
            start = i + 1;
            break;
        }
    }
    std::string qualified = StripTemplateArguments(s.substr(start, open - start));
    std::string out;
    out.reserve(qualified.size());
    for (size_t i = 0; i < qualified.size(); ++i) {
        if (qualified[i] == ':' && i + 1 < qualified.size() && qualified[i + 1] == ':') {
            out += '.';
            ++i;
        } else {
            out += qualified[i];
        }
    }
    return out;
}

std::vector<std::string> Logger::CategoriesOf(std::string_view functionName) {
    const std::string name = CallerName(functionName);
    std::vector<std::string> out;
    const size_t dots = static_cast<size_t>(std::count(name.begin(), name.end(), '.'));
    // "Method" alone has no class; "Class.Method" has a class but no namespace, and gives the
    // one category of its class's name; anything longer has a namespace and gives every
    // prefix down to the method.
    if (name.empty() || dots == 0) return out;
    if (dots == 1) {
        out.push_back(name.substr(0, name.find('.')));
        return out;
    }
    // Each dot closes one prefix: "A.B.F" gives "A" and "A.B" here, and the full name is added
    // after the loop.
    for (size_t dot = name.find('.'); dot != std::string::npos; dot = name.find('.', dot + 1))
        out.push_back(name.substr(0, dot));
    out.push_back(name);
    return out;
}

void Logger::GenerateCategoriesFromCaller(const Talvane::SourceLocation& site,
                                          Categories& categories) {
    const char* function = site.function_name();
    if (!function || !*function) return;
    // Call sites are few and their names fixed: parse each once per thread.
    thread_local std::unordered_map<const char*, std::vector<std::string>> cache;
    // Keyed by the pointer, not the text: one name at two addresses is parsed twice, and the
    // characters behind a pointer must never change. Being per thread, the cache needs no lock.
    auto it = cache.find(function);
    if (it == cache.end()) it = cache.emplace(function, CategoriesOf(function)).first;
    // Returning before emplace keeps `categories` absent, which CanDisplayLog reads as having
    // nothing to match.
    if (it->second.empty()) return;
    if (!categories) categories.emplace();
    categories->insert(categories->end(), it->second.begin(), it->second.end());
}

}  // namespace Talvane::FilteredLogger
