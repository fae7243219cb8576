#include "platform/memory.h"

#include <windows.h>

namespace corvex::platform {

void* AllocatePages(std::size_t bytes) noexcept {
    if (bytes == 0) bytes = 1;
    return VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

void FreePages(void* block, std::size_t /*bytes*/) noexcept {
    if (block != nullptr) VirtualFree(block, 0, MEM_RELEASE);
}

// Large pages on Windows need a privilege that the host does not hold.
void PreferHugePages(void*, std::size_t) noexcept {}

}  // namespace corvex::platform
