#pragma once
// The containers the engine keeps its words in: a value on the heap that copies deeply, room
// kept for the next such value, and the list of the earlier words of a line.

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "lurvin_core/inlining.hpp"

namespace lurvin_core::engine {

// An owned, nullable value on the heap: copies are deep. Keeps Engine a plain value although
// it holds engines of its own.
template <class T>
class Box {
public:
    Box() = default;
    explicit Box(T value) : p_(std::make_unique<T>(std::move(value))) {}
    // A value made in its place on the heap, from the arguments of its constructor.
    template <class... Args>
    static Box make(Args&&... args) {
        Box b;
        b.p_ = std::make_unique<T>(std::forward<Args>(args)...);
        return b;
    }
    Box(const Box& o) : p_(o.p_ ? std::make_unique<T>(*o.p_) : nullptr) {}
    Box(Box&&) noexcept = default;
    Box& operator=(const Box& o) {
        if (this != &o) p_ = o.p_ ? std::make_unique<T>(*o.p_) : nullptr;
        return *this;
    }
    Box& operator=(Box&&) noexcept = default;

    explicit operator bool() const { return p_ != nullptr; }
    T& operator*() { return *p_; }
    const T& operator*() const { return *p_; }
    T* operator->() { return p_.get(); }
    const T* operator->() const { return p_.get(); }
    void reset() { p_.reset(); }

private:
    std::unique_ptr<T> p_;
};

// A box kept for the next value its owner makes, and no part of the owner's value: a copy or a
// move of the owner starts without it, so that no copy grows deeper for it and no answer
// depends on it.
template <class T>
class SpareBox {
public:
    SpareBox() = default;
    SpareBox(const SpareBox&) {}
    SpareBox& operator=(const SpareBox&) { return *this; }

    // The box kept, whatever it holds, or else a new one made from `args`.
    template <class... Args>
    Box<T> take(Args&&... args) {
        return box_ ? std::move(box_) : Box<T>::make(std::forward<Args>(args)...);
    }
    // Takes `b` (left empty) unless a box is kept already: then `b` goes.
    void keep(Box<T>& b) {
        if (box_) {
            b.reset();
        } else {
            box_ = std::move(b);
        }
    }

private:
    Box<T> box_;
};

// The earlier words of a line (`Entry` each), oldest first, at most `Capacity`. A list that
// keeps the room of the entries it drops (a line's end, the oldest word of a full line): the
// next words are copied into that room, so that ending a word does not allocate again and again.
template <class Entry, std::size_t Capacity>
class HistoryList {
public:
    template <class List, class Item>
    class Iterator {
    public:
        Iterator(List* list, std::size_t i) : list_(list), i_(i) {}
        Item& operator*() const { return (*list_)[i_]; }
        Item* operator->() const { return &(*list_)[i_]; }
        Iterator& operator++() {
            ++i_;
            return *this;
        }
        bool operator==(const Iterator& o) const { return i_ == o.i_; }

    private:
        List* list_;
        std::size_t i_;
    };

    HistoryList() = default;
    HistoryList(const HistoryList& o) { *this = o; }
    HistoryList(HistoryList&& o) noexcept { *this = std::move(o); }
    HistoryList& operator=(const HistoryList& o);
    HistoryList& operator=(HistoryList&& o) noexcept;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    Entry& operator[](std::size_t i);
    const Entry& operator[](std::size_t i) const;
    Entry& front() { return (*this)[0]; }
    const Entry& front() const { return (*this)[0]; }
    Entry& back() { return (*this)[size_ - 1]; }
    const Entry& back() const { return (*this)[size_ - 1]; }
    auto begin() { return Iterator<HistoryList, Entry>(this, 0); }
    auto end() { return Iterator<HistoryList, Entry>(this, size_); }
    auto begin() const { return Iterator<const HistoryList, const Entry>(this, 0); }
    auto end() const { return Iterator<const HistoryList, const Entry>(this, size_); }

    void clear() { size_ = 0; }
    void pop_back() { --size_; }
    // A new last entry, holding whatever its room held before: the caller sets all of it. On a
    // full list the oldest entry makes room.
    Entry& push_back_for_overwrite();

private:
    std::size_t slot(std::size_t i) const;
    void pop_front();  // of a full list only: the ring turns
    LURVIN_INLINE(noinline) void grow();  // one more slot, for a list that never held more

    std::vector<Entry> slots_;  // grows to Capacity at most, then turns as a ring
    std::size_t head_ = 0;             // slot of the oldest entry; 0 until the ring is full
    std::size_t size_ = 0;
};

template <class Entry, std::size_t Capacity>
std::size_t HistoryList<Entry, Capacity>::slot(std::size_t i) const {
    // Before the ring turns, head_ is 0 and i below the slots' count; once it turns, there are
    // Capacity slots.
    return (head_ + i) % Capacity;
}

template <class Entry, std::size_t Capacity>
Entry& HistoryList<Entry, Capacity>::operator[](std::size_t i) {
    return slots_[slot(i)];
}

template <class Entry, std::size_t Capacity>
const Entry& HistoryList<Entry, Capacity>::operator[](std::size_t i) const {
    return slots_[slot(i)];
}

template <class Entry, std::size_t Capacity>
HistoryList<Entry, Capacity>& HistoryList<Entry, Capacity>::operator=(const HistoryList& o) {
    if (this == &o) return *this;
    // Copied in order into this list's own room.
    while (slots_.size() < o.size_) slots_.emplace_back();
    for (std::size_t i = 0; i < o.size_; ++i) slots_[slot(i)] = o[i];
    size_ = o.size_;
    return *this;
}

template <class Entry, std::size_t Capacity>
HistoryList<Entry, Capacity>& HistoryList<Entry, Capacity>::operator=(HistoryList&& o) noexcept {
    if (this == &o) return *this;
    slots_ = std::move(o.slots_);
    head_ = o.head_;
    size_ = o.size_;
    o.slots_.clear();
    o.head_ = 0;
    o.size_ = 0;
    return *this;
}

template <class Entry, std::size_t Capacity>
void HistoryList<Entry, Capacity>::pop_front() {
    head_ = (head_ + 1) % Capacity;
    --size_;
}

// Apart from push_back_for_overwrite, which ends nearly every word and so is kept small.
template <class Entry, std::size_t Capacity>
void HistoryList<Entry, Capacity>::grow() {
    slots_.emplace_back();
}

template <class Entry, std::size_t Capacity>
Entry& HistoryList<Entry, Capacity>::push_back_for_overwrite() {
    if (size_ == Capacity) {
        pop_front();
    } else if (size_ == slots_.size()) {
        // Only a list that never held more grows, so the ring has not turned yet (head_ is 0).
        grow();
    }
    ++size_;
    return back();
}

}  // namespace lurvin_core::engine
