#include "ZeroedStorage.h"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vek::detail {

namespace {
#if defined(__linux__)
// Blocks from this size up are mapped whole, on 2 MiB boundaries so that the
// kernel can back them with huge pages.
constexpr std::size_t kHuge = std::size_t{2} << 20;
constexpr std::size_t kMapped = kHuge;

std::size_t mappedSize(std::size_t bytes) { return (bytes + kHuge - 1) / kHuge * kHuge; }
#endif
}  // namespace

void* AllocateZeroed(std::size_t bytes) {
#if defined(__linux__)
    if (bytes >= kMapped) {
        const std::size_t size = mappedSize(bytes);
        if (size < bytes || size + kHuge < size) throw std::bad_alloc();
        void* raw = mmap(nullptr, size + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED) throw std::bad_alloc();
        // Trim the slack before and after the aligned block.
        const auto start = reinterpret_cast<std::uintptr_t>(raw);
        const std::uintptr_t aligned = (start + kHuge - 1) / kHuge * kHuge;
        if (aligned > start) munmap(raw, aligned - start);
        const std::size_t tail = start + size + kHuge - (aligned + size);
        if (tail > 0) munmap(reinterpret_cast<void*>(aligned + size), tail);
        void* p = reinterpret_cast<void*>(aligned);
        (void)madvise(p, size, MADV_HUGEPAGE);  // a hint: plain pages if refused
        return p;
    }
#endif
    void* p = std::calloc(bytes == 0 ? 1 : bytes, 1);
    if (!p) throw std::bad_alloc();
    return p;
}

void FreeZeroed(void* p, std::size_t bytes) noexcept {
    if (!p) return;
#if defined(__linux__)
    if (bytes >= kMapped) {
        munmap(p, mappedSize(bytes));
        return;
    }
#endif
    std::free(p);
}

}  // namespace vek::detail
