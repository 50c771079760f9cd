#pragma once
// A one-way, unbounded channel from a worker thread to the GUI thread. The GUI polls it without
// blocking; either end may go away first, and a send to a dropped receiver is simply refused.

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace lurvin_settings::channel {

namespace detail {
template <class T>
struct Shared {
    std::mutex mutex;
    std::deque<T> queue;
    bool sender_alive = true;
    bool receiver_alive = true;
};
}  // namespace detail

template <class T>
class Sender {
public:
    explicit Sender(std::shared_ptr<detail::Shared<T>> s) : shared_(std::move(s)) {}
    Sender(Sender&&) noexcept = default;
    Sender& operator=(Sender&& other) noexcept {
        if (this != &other) {
            close();
            shared_ = std::move(other.shared_);
        }
        return *this;
    }
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;
    ~Sender() { close(); }

    // False when the receiving end is gone; the value is then dropped.
    bool send(T value) {
        if (!shared_) return false;
        const std::lock_guard lock(shared_->mutex);
        if (!shared_->receiver_alive) return false;
        shared_->queue.push_back(std::move(value));
        return true;
    }

private:
    void close() {
        if (!shared_) return;
        const std::lock_guard lock(shared_->mutex);
        shared_->sender_alive = false;
    }
    std::shared_ptr<detail::Shared<T>> shared_;
};

template <class T>
class Receiver {
public:
    explicit Receiver(std::shared_ptr<detail::Shared<T>> s) : shared_(std::move(s)) {}
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&& other) noexcept {
        if (this != &other) {
            close();
            shared_ = std::move(other.shared_);
        }
        return *this;
    }
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    ~Receiver() { close(); }

    // The oldest waiting value; none when nothing waits (also once the sender is gone).
    std::optional<T> try_recv() {
        if (!shared_) return std::nullopt;
        const std::lock_guard lock(shared_->mutex);
        if (shared_->queue.empty()) return std::nullopt;
        std::optional<T> v(std::move(shared_->queue.front()));
        shared_->queue.pop_front();
        return v;
    }

    // The sending end is gone and nothing is left to take.
    bool exhausted() const {
        if (!shared_) return true;
        const std::lock_guard lock(shared_->mutex);
        return !shared_->sender_alive && shared_->queue.empty();
    }

private:
    void close() {
        if (!shared_) return;
        const std::lock_guard lock(shared_->mutex);
        shared_->receiver_alive = false;
        shared_->queue.clear();
    }
    std::shared_ptr<detail::Shared<T>> shared_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make() {
    auto shared = std::make_shared<detail::Shared<T>>();
    return {Sender<T>(shared), Receiver<T>(shared)};
}

}  // namespace lurvin_settings::channel
