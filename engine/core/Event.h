#pragma once
// Multicast callbacks. Adding returns a Connection; ScopedConnection removes on destruction.
// Invoking is safe while handlers add or remove handlers: each call sees the handlers that
// were connected when it began.

#include <cstdint>
#include <functional>
#include <memory>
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
    ~Event() { state_->alive = false; }

    // Adds a handler; the returned connection removes exactly this handler.
    Connection Add(Handler h) {
        uint64_t id = ++state_->nextId;
        auto list = std::make_shared<List>(*state_->handlers);
        list->push_back({id, std::make_shared<Handler>(std::move(h))});
        state_->handlers = std::move(list);
        std::weak_ptr<State> weak = state_;
        return Connection([weak, id] {
            if (auto s = weak.lock(); s && s->alive) Remove(*s, id);
        });
    }
    void Clear() { state_->handlers = std::make_shared<List>(); }
    bool Empty() const { return state_->handlers->empty(); }
    size_t Count() const { return state_->handlers->size(); }

    void Invoke(Args... args) const {
        auto snapshot = state_->handlers;  // handlers added during the call wait for the next
        for (auto& [id, h] : *snapshot) (*h)(args...);
    }

private:
    using List = std::vector<std::pair<uint64_t, std::shared_ptr<Handler>>>;
    struct State {
        std::shared_ptr<List> handlers = std::make_shared<List>();
        uint64_t nextId = 0;
        bool alive = true;
    };
    static void Remove(State& s, uint64_t id) {
        auto list = std::make_shared<List>();
        for (auto& e : *s.handlers)
            if (e.first != id) list->push_back(e);
        s.handlers = std::move(list);
    }
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace Engine
