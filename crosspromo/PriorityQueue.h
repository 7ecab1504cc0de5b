#pragma once
// A priority queue for any thread: the smallest priority is served first, and among equal
// priorities the item enqueued first. An item is in the queue at most once; UpdatePriority
// keeps its place among equals. Every operation is atomic with respect to the others.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Talvane::CrossPromo {

template <class T, class P = float>
class PriorityQueue {
public:
    // False (and nothing changed) when the item is queued already.
    bool Enqueue(const T& item, P priority) {
        std::lock_guard lock(mutex_);
        if (index_.contains(item)) return false;
        auto it = order_.emplace(Key{priority, next_++}, item).first;
        index_.emplace(item, it);
        return true;
    }
    // The most urgent item; none when the queue is empty.
    std::optional<T> Dequeue() {
        std::lock_guard lock(mutex_);
        if (order_.empty()) return std::nullopt;
        auto it = order_.begin();
        T item = it->second;
        index_.erase(item);
        order_.erase(it);
        return item;
    }
    size_t Count() const {
        std::lock_guard lock(mutex_);
        return order_.size();
    }
    bool Contains(const T& item) const {
        std::lock_guard lock(mutex_);
        return index_.contains(item);
    }
    std::optional<P> GetPriority(const T& item) const {
        std::lock_guard lock(mutex_);
        auto found = index_.find(item);
        if (found == index_.end()) return std::nullopt;
        return found->second->first.priority;
    }
    // False when the item is not queued.
    bool UpdatePriority(const T& item, P priority) {
        std::lock_guard lock(mutex_);
        auto found = index_.find(item);
        if (found == index_.end()) return false;
        uint64_t sequence = found->second->first.sequence;
        order_.erase(found->second);
        found->second = order_.emplace(Key{priority, sequence}, item).first;
        return true;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        order_.clear();
        index_.clear();
    }
    // The waiting items, most urgent first (a copy: the queue may change meanwhile).
    std::vector<T> Items() const {
        std::lock_guard lock(mutex_);
        std::vector<T> items;
        items.reserve(order_.size());
        for (const auto& [key, item] : order_) items.push_back(item);
        return items;
    }

private:
    struct Key {
        P priority;
        uint64_t sequence;
        bool operator<(const Key& o) const {
            if (priority < o.priority) return true;
            if (o.priority < priority) return false;
            return sequence < o.sequence;
        }
    };
    using Order = std::map<Key, T>;
    mutable std::mutex mutex_;
    Order order_;
    std::unordered_map<T, typename Order::iterator> index_;
    uint64_t next_ = 0;
};

}  // namespace Talvane::CrossPromo
