/*
 * Checks how 16-bit file samples map onto the host's 0..32768 scale and back, then how HostBuffers
 * presents a FileImage as a host::HostImage. The mapping test pairs FileToHost16 with HostToFile16
 * on fixed values, then sweeps all 65536 file values to bound the round trip. The buffer test
 * fills a small 16-bit RGB image, wraps it, reads the converted input through Image(), writes into
 * its outData, and reads file values back through OutputImage().
 */
#include "cli/host_buffer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace corvex::cli {
namespace {

TEST(HostMapping, SixteenBitFileValuesMapOntoTheHostScaleAndBack) {
    struct Case {
        std::uint16_t file, host, back;
    };
    const Case cases[] = {
        {0, 0, 0},
        {1, 1, 2},  // 0.500008 rounds up; 1.99997 rounds to 2
        {2, 1, 2},
        {32768, 16384, 32768},  // 16384.25 -> 16384; 32767.5 is a tie -> even 32768
        {65534, 32767, 65533},  // 32767.49999 rounds down
        {65535, 32768, 65535},  // host full scale 32768 -> 65536, limited to 65535
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileToHost16(c.file), c.host) << c.file;
        EXPECT_EQ(HostToFile16(c.host), c.back) << c.host;
    }
    EXPECT_EQ(HostToFile16(32767), 65533);  // what a container at 1.0 writes back
    EXPECT_EQ(HostToFile16(16383), 32766);  // 32765.5 -> even 32766
    // Across every file value the host value never exceeds 32768, and the round trip lands within
    // 1 of where it started; for example, 65534 comes back as 65533.
    for (int f = 0; f <= 65535; ++f) {
        const int h = FileToHost16(static_cast<std::uint16_t>(f));
        ASSERT_LE(h, 32768);
        ASSERT_LE(std::abs(HostToFile16(static_cast<std::uint16_t>(h)) - f), 1) << f;
    }
}

TEST(HostBuffers, DescribeTheFileImageAsAHostWould) {
    FileImage image;
    image.width = 3;
    image.height = 2;
    image.channels = 3;
    image.bits = 16;
    image.Allocate();
    // These six samples fill the first two pixels of the first row, one value per channel.
    const std::uint16_t values[] = {0, 1, 65535, 32768, 100, 200};
    std::memcpy(image.bytes.data(), values, sizeof values);

    HostBuffers buffers(image);
    const host::HostImage& host = buffers.Image();
    // 48 bits per pixel is 3 channels of 16 bits; both strides are 3 pixels times 6 bytes, which
    // gives 18.
    EXPECT_EQ(host.BPP, 48);
    EXPECT_EQ(host.PS_Width, 3);
    EXPECT_EQ(host.PS_Height, 2);
    EXPECT_EQ(host.Stride, 18);
    EXPECT_EQ(host.OutStride, 18);
    EXPECT_TRUE(host.ColorImage);
    const auto* in = static_cast<const std::uint16_t*>(host.inData);
    // File value 65535 maps to 32768, and file value 32768 maps to 16384.
    EXPECT_EQ(in[2], 32768);
    EXPECT_EQ(in[3], 16384);

    // The output buffer goes back to file values.
    auto* out = static_cast<std::uint16_t*>(host.outData);
    out[0] = 32767;
    out[1] = 16384;
    // OutputImage maps outData back to file values: 32767 becomes 65533 and 16384 becomes 32768.
    const FileImage result = buffers.OutputImage();
    std::uint16_t written[2];
    std::memcpy(written, result.bytes.data(), sizeof written);
    EXPECT_EQ(written[0], 65533);
    EXPECT_EQ(written[1], 32768);
}

}  // namespace
}  // namespace corvex::cli
