#include "platform/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "platform/page_array.h"

namespace corvex::platform {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Blocks of every size class come back zero-filled and writable to their last
// byte, and freeing one leaves a neighbour allocated after it untouched.
TEST(AllocatePages, BlocksAreZeroWritableAndIndependent) {
    const std::size_t sizes[] = {0,       1, 4095, 4097, kHugePage - 1, kHugePage, kHugePage + 1,
                                 48000000};
    for (std::size_t bytes : sizes) {
        const std::size_t used = bytes == 0 ? 1 : bytes;
        auto *first = static_cast<unsigned char *>(AllocatePages(bytes));
        auto *second = static_cast<unsigned char *>(AllocatePages(bytes));
        ASSERT_NE(first, nullptr) << bytes;
        ASSERT_NE(second, nullptr) << bytes;
        EXPECT_EQ(first[0], 0u) << bytes;
        EXPECT_EQ(first[used - 1], 0u) << bytes;
        std::memset(first, 0x5a, used);
        std::memset(second, 0xa5, used);
        FreePages(first, bytes);
        EXPECT_EQ(second[0], 0xa5u) << bytes;
        EXPECT_EQ(second[used - 1], 0xa5u) << bytes;
        FreePages(second, bytes);
    }
    FreePages(nullptr, 100);
}

#ifndef _WIN32
// Large blocks start on a huge-page boundary, so the whole block can be backed
// by huge pages.
TEST(AllocatePages, LargeBlocksStartOnAHugePage) {
    for (std::size_t bytes : {kHugePage, kHugePage + 12345, std::size_t{48000000}}) {
        void *block = AllocatePages(bytes);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kHugePage, 0u) << bytes;
        FreePages(block, bytes);
    }
}
#endif

TEST(AllocatePages, RefusesSizesThatCannotBeMapped) {
    EXPECT_EQ(AllocatePages(SIZE_MAX), nullptr);
    EXPECT_EQ(AllocatePages(SIZE_MAX - kHugePage), nullptr);
}

// A page array arrives zeroed; moving hands the block over once, so each block is freed once.
TEST(PageArray, ArrivesZeroedAndMovesItsBlock) {
    PageArray<float> a(kHugePage);
    EXPECT_EQ(a.size(), kHugePage);
    EXPECT_EQ(a[0], 0.0f);
    EXPECT_EQ(a[a.size() - 1], 0.0f);
    a[7] = 3.0f;
    float *const block = a.data();
    PageArray<float> b(std::move(a));
    EXPECT_EQ(b.data(), block);
    EXPECT_EQ(b[7], 3.0f);
    PageArray<float> c(10);
    c = std::move(b);
    EXPECT_EQ(c.data(), block);
    EXPECT_THROW(PageArray<double>(SIZE_MAX / 4), std::bad_alloc);
}

}  // namespace
}  // namespace corvex::platform
