/*
 * The replaced forms of operator new go through two helpers, which raise a per-thread counter and
 * take memory from the C heap, where the deletes return it. Nothing resets the counter, so a
 * caller reads allocations() before and after the code it measures, on the same thread, and
 * subtracts.
 */
#include "alloc_counter.hpp"

#include <cstdlib>
#include <new>

namespace {

thread_local std::uint64_t count = 0;

void* allocate(std::size_t size) {
    ++count;
    // malloc(0) may return null, which the loop below would take for exhausted memory.
    if (size == 0) {
        size = 1;
    }
    for (;;) {
        if (void* p = std::malloc(size)) {
            return p;
        }
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) {
            throw std::bad_alloc();
        }
        // Returning from the handler means another try, so the loop ends only by success, a throw
        // or a handler since removed.
        handler();
    }
}

void* allocate_aligned(std::size_t size, std::align_val_t align) {
    ++count;
    std::size_t a = static_cast<std::size_t>(align);
    if (a < sizeof(void*)) {
        a = sizeof(void*);
    }
    // aligned_alloc wants a multiple of the alignment: size 20 at 16 gives 35 / 16 * 16 = 32.
    std::size_t rounded = (size + a - 1) / a * a;
    if (rounded == 0) {
        rounded = a;
    }
    for (;;) {
        if (void* p = std::aligned_alloc(a, rounded)) {
            return p;
        }
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) {
            throw std::bad_alloc();
        }
        handler();
    }
}

}  // namespace

namespace lurvin_bench {

std::uint64_t allocations() { return count; }

}  // namespace lurvin_bench

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t align) { return allocate_aligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) {
    return allocate_aligned(size, align);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // An exception leaving a noexcept function would end the program; the failed request stays
    // counted.
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}

// free takes blocks of malloc and aligned_alloc alike, so the overloads ignore size and alignment.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
