#pragma once
// A list that keeps its first N elements inside itself and moves to the heap only beyond them.
// The engine copies, normalizes and renders the letters of a word on every key; words are a
// few letters long, so with this their copies never allocate, while a stuck key's
// thousand-letter run still works.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>

namespace lurvin_core {

template <class T, std::size_t N>
class InlineVector {
    static_assert(std::is_trivially_copyable_v<T> && std::is_default_constructible_v<T>);

public:
    InlineVector() = default;
    InlineVector(const InlineVector& o) { assign(o.begin(), o.end()); }
    InlineVector(InlineVector&& o) noexcept { take(o); }
    InlineVector& operator=(const InlineVector& o) {
        if (this != &o) assign(o.begin(), o.end());
        return *this;
    }
    InlineVector& operator=(InlineVector&& o) noexcept {
        if (this != &o) take(o);
        return *this;
    }

    T* data() { return data_; }
    const T* data() const { return data_; }
    T* begin() { return data(); }
    T* end() { return data() + size_; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size_; }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }
    T& operator[](std::size_t i) { return data()[i]; }
    const T& operator[](std::size_t i) const { return data()[i]; }
    T& front() { return data()[0]; }
    const T& front() const { return data()[0]; }
    T& back() { return data()[size_ - 1]; }
    const T& back() const { return data()[size_ - 1]; }

    void clear() { size_ = 0; }
    void reserve(std::size_t n) {
        if (n <= capacity_) return;
        std::unique_ptr<T[]> grown(new T[n]);
        std::copy(begin(), end(), grown.get());
        heap_ = std::move(grown);
        data_ = heap_.get();
        capacity_ = n;
    }
    // New elements are default values.
    void resize(std::size_t n) {
        if (n > capacity_) reserve(std::max(n, 2 * capacity_));
        if (n > size_) std::fill(data() + size_, data() + n, T{});
        size_ = n;
    }
    // New elements are left for the caller to write, every one of them, before any is read.
    void resize_for_overwrite(std::size_t n) {
        if (n > capacity_) reserve(std::max(n, 2 * capacity_));
        size_ = n;
    }
    void push_back(const T& value) {
        if (size_ == capacity_) {
            const T copy = value;  // `value` may live in the storage about to move
            reserve(2 * capacity_);
            data()[size_++] = copy;
            return;
        }
        data()[size_++] = value;
    }
    // Builds the element in its place: a small value put together field by field and then
    // copied whole would make the processor wait for the fields.
    template <class... Args>
    T& emplace_back(const Args&... args) {
        if (size_ == capacity_) reserve(2 * capacity_);
        T* slot = ::new (static_cast<void*>(data() + size_)) T(args...);
        ++size_;
        return *slot;
    }
    void pop_back() { --size_; }
    template <class It>
    void assign(It first, It last) {
        const auto n = static_cast<std::size_t>(std::distance(first, last));
        if (n > capacity_) {
            // Nothing of the old content is kept: reserve must not copy it out of the inline
            // room, which is smaller than a heap list's size.
            heap_.reset();
            data_ = inline_data();
            size_ = 0;
            capacity_ = N;
            reserve(n);
        }
        std::copy(first, last, data());
        size_ = n;
    }
    template <class Range>
    void append(const Range& r) {
        for (const auto& v : r) push_back(v);
    }

    friend bool operator==(const InlineVector& a, const InlineVector& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    void take(InlineVector& o) {
        if (o.heap_) {
            heap_ = std::move(o.heap_);
            data_ = heap_.get();
            capacity_ = o.capacity_;
            size_ = o.size_;
        } else {
            // Inline elements are few, and fit this list's room, whichever it is: copied one by
            // one in place of a general copy's call.
            for (std::size_t i = 0; i < o.size_; ++i) data_[i] = o.data_[i];
            size_ = o.size_;
        }
        o.data_ = o.inline_data();
        o.capacity_ = N;
        o.size_ = 0;
    }

    T* inline_data() { return std::launder(reinterpret_cast<T*>(inline_)); }

    // Raw bytes, so that a new list does not initialise room it may never use; the elements
    // are trivially copyable, so copying them in brings them to life.
    alignas(T) std::byte inline_[sizeof(T) * N];
    std::unique_ptr<T[]> heap_;
    // The elements: the inline room or the heap's, kept so that reading an element does not
    // first ask where they are.
    T* data_ = inline_data();
    std::size_t size_ = 0;
    std::size_t capacity_ = N;
};

}  // namespace lurvin_core
