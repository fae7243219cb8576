// Page allocation straight from the operating system's virtual-memory allocator.
// Image planes live here: one committed block per plane, zero-filled by the system.
#pragma once

#include <cstddef>

namespace corvex::platform {

// Commits `bytes` of readable and writable memory, zero-filled. Returns nullptr when
// the system refuses (never throws). Large blocks start on a huge-page boundary and ask
// for transparent huge pages where the system has them, because first touch of fresh
// small pages is slow: one page fault per 4 KB instead of one per 2 MB.
void* AllocatePages(std::size_t bytes) noexcept;

// Releases a block from AllocatePages; `bytes` is the size that was asked for.
// A null pointer is ignored.
void FreePages(void* block, std::size_t bytes) noexcept;

// Asks for transparent huge pages under the whole huge pages inside [data, data + bytes)
// of memory from any allocator, before it is first touched. Only a hint: does nothing
// where the system has no such pages.
void PreferHugePages(void* data, std::size_t bytes) noexcept;

}  // namespace corvex::platform
