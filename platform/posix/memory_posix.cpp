#include "platform/memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <limits>

namespace corvex::platform {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t RoundUpToHugePage(std::size_t bytes) {
    return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

// Bytes actually mapped for a request: blocks of a huge page or more are mapped
// in whole huge pages.
std::size_t MappedBytes(std::size_t bytes) {
    if (bytes == 0) return 1;
    return bytes >= kHugePage ? RoundUpToHugePage(bytes) : bytes;
}

// Maps `length` bytes (a multiple of kHugePage) starting on a huge-page
// boundary: one huge page more is mapped and the unaligned head and tail are
// given back. The kernel only backs aligned 2 MB stretches with huge pages; an
// unaligned plane would take its first and last megabytes in small pages, each
// with a page fault of its own.
void* MapAligned(std::size_t length) {
    void* raw = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~std::uintptr_t{kHugePage - 1};
    const std::size_t head = aligned - start;
    if (head != 0) munmap(raw, head);
    if (head != kHugePage) munmap(reinterpret_cast<void*>(aligned + length), kHugePage - head);
    void* block = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    madvise(block, length, MADV_HUGEPAGE);
#endif
    return block;
}

}  // namespace

void* AllocatePages(std::size_t bytes) noexcept {
    if (bytes > std::numeric_limits<std::size_t>::max() - 2 * kHugePage) return nullptr;
    const std::size_t length = MappedBytes(bytes);
    if (length >= kHugePage) return MapAligned(length);
    void* block = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
}

void FreePages(void* block, std::size_t bytes) noexcept {
    if (block == nullptr) return;
    munmap(block, MappedBytes(bytes));
}

void PreferHugePages([[maybe_unused]] void* data, [[maybe_unused]] std::size_t bytes) noexcept {
#ifdef MADV_HUGEPAGE
    // A huge page is used only where its whole aligned span lies in the advised
    // range.
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + kHugePage - 1) & ~std::uintptr_t{kHugePage - 1};
    const std::uintptr_t last = (begin + bytes) & ~std::uintptr_t{kHugePage - 1};
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

}  // namespace corvex::platform
