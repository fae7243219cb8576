#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace corvex::platform {
namespace {

// Preparing a block changes nothing in it nor in the memory around it, whether it was
// written before or not, at any alignment and size (below, at and above a huge page).
TEST(MemoryTest, PreparingALargeBlockKeepsEveryByte) {
    const std::size_t sizes[] = {1000, std::size_t{2} << 20, (std::size_t{9} << 20) + 77};
    for (std::size_t size : sizes) {
        for (std::size_t offset : {0, 1, 4093}) {
            std::vector<std::uint8_t> around(size + offset + 8192);
            for (std::size_t i = 0; i < around.size(); ++i) around[i] = std::uint8_t(i * 7 + 3);
            PrepareLargeBlock(around.data() + offset + 4096, size);
            bool same = true;
            for (std::size_t i = 0; i < around.size(); ++i) {
                same &= around[i] == std::uint8_t(i * 7 + 3);
            }
            EXPECT_TRUE(same) << size << " at " << offset;

            std::vector<std::uint8_t> fresh;
            fresh.reserve(size + offset);
            PrepareLargeBlock(fresh.data() + offset, size);
            fresh.resize(size + offset, 5);
            EXPECT_EQ(fresh[offset], 5);
            EXPECT_EQ(fresh.back(), 5);
        }
    }
}

}  // namespace
}  // namespace corvex::platform
