#pragma once
// Storage that comes zero-filled from the allocator: large blocks are fresh
// pages mapped from the kernel (zero already, on huge pages where the system
// grants them), so a big matrix costs no pass of zero writes before its first
// real one, and its page faults are few.
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace vek {

namespace detail {
// Zero-filled block of at least `bytes`, aligned as malloc's; std::bad_alloc when refused.
void* AllocateZeroed(std::size_t bytes);
// Returns a block from AllocateZeroed with the same byte count.
void FreeZeroed(void* p, std::size_t bytes) noexcept;
}  // namespace detail

// Elements made without a value keep the allocator's zeros. They are zero only
// in fresh storage: size such a vector once, or grow it only by reallocation
// (a vector shrunk and grown again within its capacity keeps old values).
template <class T>
struct ZeroedAllocator {
    static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>,
                  "zero bytes must be a valid value");
    using value_type = T;
    ZeroedAllocator() = default;
    template <class U>
    ZeroedAllocator(const ZeroedAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(detail::AllocateZeroed(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { detail::FreeZeroed(p, n * sizeof(T)); }
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;  // default-initialised: the zeros stay
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <class U>
    bool operator==(const ZeroedAllocator<U>&) const noexcept {
        return true;
    }
};

template <class T>
using ZeroedVector = std::vector<T, ZeroedAllocator<T>>;

}  // namespace vek
