#include "platform/memory.h"

#include <sys/mman.h>

namespace corvex::platform {
namespace {

constexpr std::size_t kHugePageThreshold = std::size_t{2} << 20;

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

}  // namespace corvex::platform
