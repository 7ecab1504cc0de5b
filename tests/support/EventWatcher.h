#pragma once
// Records what an event fired with, to assert "fired exactly once with these arguments":
//
//     BillowTest::EventWatcher changed(service.StatusChanged);
//     service.Set(Kind::Analytics, Status::Granted);
//     EXPECT_TRUE(changed.FiredOnceWith(Kind::Analytics, Status::Granted));
//
// Arguments are kept as values: text views become strings, and a reference to something that
// cannot be copied is kept as its address. Thread-safe.

#include <gtest/gtest.h>

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "engine/core/Event.h"

namespace BillowTest {

namespace detail {
template <class T>
struct Kept {
    using D = std::decay_t<T>;
    using type =
        std::conditional_t<std::is_same_v<D, std::string_view> || std::is_same_v<D, const char*>,
                           std::string,
                           std::conditional_t<std::is_copy_constructible_v<D>, D, const D*>>;
};
template <class T>
typename Kept<T>::type Keep(T&& value) {
    using K = typename Kept<T>::type;
    if constexpr (std::is_pointer_v<K> && !std::is_pointer_v<std::decay_t<T>>)
        return &value;
    else
        return K(std::forward<T>(value));
}
}  // namespace detail

template <class... Args>
class EventWatcher {
public:
    using Call = std::tuple<typename detail::Kept<Args>::type...>;

    explicit EventWatcher(Engine::Event<Args...>& event)
        : connection_(event.Add([this](Args... args) {
              std::lock_guard lock(mutex_);
              calls_.emplace_back(detail::Keep<Args>(static_cast<Args&&>(args))...);
          })) {}
    EventWatcher(const EventWatcher&) = delete;
    EventWatcher& operator=(const EventWatcher&) = delete;

    size_t Count() const {
        std::lock_guard lock(mutex_);
        return calls_.size();
    }
    std::vector<Call> Calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    // For an event of one argument: what it fired with, in order.
    auto Values() const requires(sizeof...(Args) == 1) {
        std::lock_guard lock(mutex_);
        std::vector<std::tuple_element_t<0, Call>> out;
        for (const auto& c : calls_) out.push_back(std::get<0>(c));
        return out;
    }
    // Fired exactly once, with exactly these arguments.
    ::testing::AssertionResult FiredOnceWith(
        const typename detail::Kept<Args>::type&... expected) const {
        std::lock_guard lock(mutex_);
        Call want(expected...);
        if (calls_.size() == 1 && calls_[0] == want) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "expected one call with " << ::testing::PrintToString(want) << ", got "
               << ::testing::PrintToString(calls_);
    }
    ::testing::AssertionResult NeverFired() const {
        std::lock_guard lock(mutex_);
        if (calls_.empty()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "fired " << ::testing::PrintToString(calls_);
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        calls_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
    Engine::ScopedConnection connection_;
};

template <class... Args>
EventWatcher(Engine::Event<Args...>&) -> EventWatcher<Args...>;

}  // namespace BillowTest
