#include "tools/testhost/address_space.h"

#include <windows.h>

namespace corvex::testhost {

AddressSpaceSqueeze::AddressSpaceSqueeze(std::size_t hole_bytes) {
    // The hole is reserved first, so the rest of the address space is taken around it, then
    // given back at the end.
    void* hole = VirtualAlloc(nullptr, hole_bytes, MEM_RESERVE, PAGE_NOACCESS);
    // Halving reservations down to 1 MB fill every free range the hole does not.
    for (std::size_t chunk = std::size_t{1} << 46; chunk >= (std::size_t{1} << 20);) {
        if (void* block = VirtualAlloc(nullptr, chunk, MEM_RESERVE, PAGE_NOACCESS)) {
            blocks_.push_back(block);
            reserved_bytes_ += chunk;
        } else {
            chunk /= 2;
        }
    }
    if (hole != nullptr) VirtualFree(hole, 0, MEM_RELEASE);
}

AddressSpaceSqueeze::~AddressSpaceSqueeze() {
    for (void* block : blocks_) VirtualFree(block, 0, MEM_RELEASE);
}

}  // namespace corvex::testhost
