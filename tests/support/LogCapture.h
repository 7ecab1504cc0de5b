#pragma once
// Keeps every console line logged while it lives; thread-safe (lines may come from any thread).

#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Console.h"

namespace BillowTest {

class LogCapture {
public:
    using Line = std::pair<Engine::LogLevel, std::string>;

    // Quiet: nothing is echoed to stderr while the capture lives (for tests that provoke
    // errors on purpose).
    enum Echo { kEcho, kQuiet };

    explicit LogCapture(Echo echo = kEcho)
        : quiet_(echo == kQuiet),
          connection_(Engine::Console::AddListener([this](Engine::LogLevel l, std::string_view m) {
              std::lock_guard lock(mutex_);
              lines_.emplace_back(l, std::string(m));
          })) {
        if (quiet_) Engine::Console::SetEcho(false);
    }
    ~LogCapture() {
        if (quiet_) Engine::Console::SetEcho(true);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Lines of `level` that contain `needle` (every line of that level for an empty needle).
    size_t Count(Engine::LogLevel level, std::string_view needle = {}) const {
        return Matching([&](const Line& l) { return l.first == level && Matches(l, needle); }).size();
    }
    // Lines of any level that contain `needle`.
    size_t Count(std::string_view needle) const { return Containing(needle).size(); }
    bool Contains(Engine::LogLevel level, std::string_view needle) const {
        return Count(level, needle) > 0;
    }
    bool Has(Engine::LogLevel level, std::string_view needle) const {
        return Contains(level, needle);
    }
    // Warnings and errors that contain `needle`, the usual sign of a reported fault.
    size_t CountProblems(std::string_view needle = {}) const { return Problems(needle).size(); }

    std::vector<std::string> Containing(std::string_view needle) const {
        return Matching([&](const Line& l) { return Matches(l, needle); });
    }
    std::vector<std::string> Problems(std::string_view needle = {}) const {
        return Matching(
            [&](const Line& l) { return l.first != Engine::LogLevel::Info && Matches(l, needle); });
    }
    std::vector<std::string> OfLevel(Engine::LogLevel level) const {
        return Matching([&](const Line& l) { return l.first == level; });
    }
    std::vector<Line> Lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

private:
    static bool Matches(const Line& l, std::string_view needle) {
        return l.second.find(needle) != std::string::npos;
    }
    template <class Pred>
    std::vector<std::string> Matching(Pred&& pred) const {
        std::lock_guard lock(mutex_);
        std::vector<std::string> out;
        for (const auto& l : lines_)
            if (pred(l)) out.push_back(l.second);
        return out;
    }

    bool quiet_;
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
    Engine::ScopedConnection connection_;
};

}  // namespace BillowTest
