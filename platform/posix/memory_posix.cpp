#include "platform/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace corvex::platform {
namespace {

constexpr std::size_t kHugePageThreshold = std::size_t{2} << 20;
constexpr std::uintptr_t kHugePageSize = std::uintptr_t{2} << 20;

}  // namespace

void* AllocatePages(std::size_t bytes) noexcept {
    if (bytes == 0) bytes = 1;
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return nullptr;
#ifdef MADV_HUGEPAGE
    if (bytes >= kHugePageThreshold) madvise(block, bytes, MADV_HUGEPAGE);
#endif
    return block;
}

void FreePages(void* block, std::size_t bytes) noexcept {
    if (block == nullptr) return;
    if (bytes == 0) bytes = 1;
    munmap(block, bytes);
}

void PrepareLargeBlock([[maybe_unused]] void* data, [[maybe_unused]] std::size_t bytes) noexcept {
#ifdef MADV_HUGEPAGE
    // A huge page is used only where its whole aligned span lies in the advised range.
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t end = begin + bytes;
    const std::uintptr_t first = (begin + kHugePageSize - 1) & ~(kHugePageSize - 1);
    const std::uintptr_t last = end & ~(kHugePageSize - 1);
    if (last <= first) return;
    madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
    // The ends share their pages with the allocator's other blocks; committing a page
    // already in use changes nothing in it.
    const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t head = begin & ~(page - 1);
    const std::uintptr_t tail_end = (end + page - 1) & ~(page - 1);
    madvise(reinterpret_cast<void*>(head), first - head, MADV_POPULATE_WRITE);
    madvise(reinterpret_cast<void*>(last), tail_end - last, MADV_POPULATE_WRITE);
#endif
#endif
}

}  // namespace corvex::platform
