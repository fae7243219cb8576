// The six plug-ins: file name, menu item, mode flags and whether prepare reserves memory.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "host/pipl.h"

namespace corvex::host {

struct Deliverable {
    std::string_view target;     // DLL base name: <target>.8bf
    std::string_view menu_name;  // filter menu item
    std::uint8_t mode_byte;      // first byte of the descriptor's mode flags
    bool prepare_sets_space;     // prepare writes maxSpace/bufferSpace (else leaves the record)
};

std::span<const Deliverable> Deliverables();

// The deliverable built as `target`, or nullptr.
const Deliverable* FindDeliverable(std::string_view target);

PiplDescriptor DescriptorOf(const Deliverable& deliverable);

}  // namespace corvex::host
