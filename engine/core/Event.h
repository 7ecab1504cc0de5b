#pragma once
// Multicast callbacks. Adding returns a Connection; ScopedConnection removes on destruction.
//
// Any thread may add, remove and invoke: one lock guards the list and is held only to copy or
// replace it, never while a handler runs, so a handler may add, remove or invoke freely.
// Handlers added during a call wait for the next call. A handler removed is never called
// again, also by a call already under way (an earlier handler that removes a later one in
// the same call stops it from running); a call that another thread has already begun for
// that very handler may still be finishing when the removal returns.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace Engine {

class Connection {
public:
    Connection() = default;
    explicit Connection(std::function<void()> disconnect) : disconnect_(std::move(disconnect)) {}
    void Disconnect() {
        if (disconnect_) std::exchange(disconnect_, nullptr)();
    }
    bool Connected() const { return static_cast<bool>(disconnect_); }

private:
    std::function<void()> disconnect_;
};

class ScopedConnection {
public:
    ScopedConnection() = default;
    ScopedConnection(Connection c) : c_(std::move(c)) {}
    ScopedConnection(ScopedConnection&&) = default;
    ScopedConnection& operator=(ScopedConnection&& o) noexcept {
        if (this != &o) {
            c_.Disconnect();
            c_ = std::move(o.c_);
        }
        return *this;
    }
    ~ScopedConnection() { c_.Disconnect(); }
    void Disconnect() { c_.Disconnect(); }

private:
    Connection c_;
};

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // Adds a handler; the returned connection removes exactly this handler.
    Connection Add(Handler h) {
        auto entry = std::make_shared<Entry>(std::move(h));
        uint64_t id;
        {
            std::lock_guard lock(state_->mutex);
            id = ++state_->nextId;
            entry->id = id;
            auto list = std::make_shared<List>(*state_->handlers);
            list->push_back(std::move(entry));
            state_->handlers = std::move(list);
        }
        std::weak_ptr<State> weak = state_;
        return Connection([weak, id] {
            if (auto s = weak.lock()) s->Remove(id);
        });
    }
    void Clear() {
        std::shared_ptr<const List> old;
        {
            std::lock_guard lock(state_->mutex);
            old = std::exchange(state_->handlers, std::make_shared<const List>());
        }
        for (auto& e : *old) e->removed.store(true, std::memory_order_release);
    }
    bool Empty() const { return Snapshot()->empty(); }
    size_t Count() const { return Snapshot()->size(); }

    void Invoke(Args... args) const {
        auto snapshot = Snapshot();  // handlers added during the call wait for the next
        for (auto& e : *snapshot)
            if (!e->removed.load(std::memory_order_acquire)) e->handler(args...);
    }

private:
    struct Entry {
        explicit Entry(Handler h) : handler(std::move(h)) {}
        uint64_t id = 0;
        Handler handler;
        std::atomic<bool> removed{false};
    };
    using List = std::vector<std::shared_ptr<Entry>>;
    struct State {
        std::mutex mutex;
        std::shared_ptr<const List> handlers = std::make_shared<const List>();
        uint64_t nextId = 0;

        void Remove(uint64_t id) {
            std::shared_ptr<Entry> gone;
            std::shared_ptr<const List> old;  // released outside the lock
            {
                std::lock_guard lock(mutex);
                auto list = std::make_shared<List>();
                list->reserve(handlers->size());
                for (auto& e : *handlers) {
                    if (e->id == id)
                        gone = e;
                    else
                        list->push_back(e);
                }
                if (!gone) return;
                gone->removed.store(true, std::memory_order_release);
                old = std::exchange(handlers, std::move(list));
            }
        }
    };
    std::shared_ptr<const List> Snapshot() const {
        std::lock_guard lock(state_->mutex);
        return state_->handlers;
    }
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace Engine
