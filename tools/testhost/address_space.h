// Makes memory scarce for the plug-in, as on a host that is short of it: every free range of
// the process's address space is reserved except one hole of the requested size, so any
// larger allocation the plug-in makes fails. Released again when the object goes.
#pragma once

#include <cstddef>
#include <vector>

namespace corvex::testhost {

class AddressSpaceSqueeze {
  public:
    // Leaves `hole_bytes` of contiguous free address space (rounded to whole reservations).
    explicit AddressSpaceSqueeze(std::size_t hole_bytes);
    ~AddressSpaceSqueeze();
    AddressSpaceSqueeze(const AddressSpaceSqueeze&) = delete;
    AddressSpaceSqueeze& operator=(const AddressSpaceSqueeze&) = delete;

    // Bytes reserved (0 where the system cannot reserve address space this way).
    std::size_t ReservedBytes() const { return reserved_bytes_; }

  private:
    std::vector<void*> blocks_;
    std::size_t reserved_bytes_ = 0;
};

}  // namespace corvex::testhost
