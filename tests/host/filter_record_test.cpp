/*
 * Checks that FilterRecordView writes each field at a fixed byte offset, low byte first, on a
 * record placed at a misaligned address. It also checks that the same values read back. The byte
 * checks pin the offsets, while the read-back checks and a call through the stored function
 * pointer show the getters agree with the setters.
 */
#include "host/filter_record.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace corvex::host {
namespace {

std::int16_t HostAdvance() { return 7; }

// The view reads and writes each field at its byte offset, little-endian, at any alignment.
TEST(FilterRecordViewTest, FieldsLandAtTheirOffsetsOnAnUnalignedRecord) {
    // The three extra bytes let the record start at offset 3 and still end inside the array.
    // Value-initialisation zeroes every byte, so untouched bytes can be checked afterwards.
    alignas(16) std::array<std::uint8_t, kFilterRecordSize + 3> storage{};
    std::uint8_t* bytes = storage.data() + 3;  // odd address: every wide field is misaligned
    FilterRecordView record(bytes);

    record.SetImageSize(0x0102, 0x0304);
    record.SetPlanes(3);
    record.SetFilterRect({1, 2, 3, 4});
    record.SetMaxSpace(0x11223344);
    record.SetInRect({5, 6, 7, 8});
    record.SetOutRowBytes(0x55667788);
    record.SetOutData(reinterpret_cast<void*>(std::uintptr_t{0x0102030405060708}));
    record.SetImageMode(kModeRGB48);
    record.SetFilterCase(-1);
    record.SetAdvanceState(&HostAdvance);

    // Rebuilds a 16-bit value low byte first, so each 32-bit field is checked as two halves:
    // 0x11223344 reads 0x3344 at 56 and 0x1122 at 58.
    const auto u16 = [&](std::size_t at) { return bytes[at] | bytes[at + 1] << 8; };
    EXPECT_EQ(u16(28), 0x0102);
    EXPECT_EQ(u16(30), 0x0304);
    EXPECT_EQ(u16(32), 3);
    EXPECT_EQ(u16(34), 1);
    EXPECT_EQ(u16(36), 2);
    EXPECT_EQ(u16(38), 3);
    EXPECT_EQ(u16(40), 4);
    EXPECT_EQ(u16(56), 0x3344);
    EXPECT_EQ(u16(58), 0x1122);
    EXPECT_EQ(u16(64), 5);
    EXPECT_EQ(u16(70), 8);
    EXPECT_EQ(u16(108), 0x7788);
    EXPECT_EQ(u16(110), 0x5566);
    // The 8-byte pointer spans 100 to 107, with its lowest byte first and its highest last.
    EXPECT_EQ(bytes[100], 0x08);
    EXPECT_EQ(bytes[107], 0x01);
    EXPECT_EQ(u16(156), 11);
    EXPECT_EQ(u16(268), 0xFFFF);

    EXPECT_EQ(record.ImageRows(), 0x0102);
    EXPECT_EQ(record.OutRowBytes(), 0x55667788);
    EXPECT_EQ(record.FilterRect(), (Rect16{1, 2, 3, 4}));
    ASSERT_NE(record.AdvanceState(), nullptr);
    EXPECT_EQ(record.AdvanceState()(), 7);

    // Nothing outside the written fields changed.
    for (std::size_t at : {0u, 27u, 42u, 55u, 72u, 88u, 112u, 116u, 160u, 270u, 288u, 607u}) {
        EXPECT_EQ(bytes[at], 0) << "byte " << at;
    }
}

}  // namespace
}  // namespace corvex::host
