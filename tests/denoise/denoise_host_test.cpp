#include "plugins/Denoise/denoise_host.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <random>
#include <vector>

namespace corvex::denoise {
namespace {

// A host input buffer of whole pages, one row a page, in which every row outside
// [first_row, end_row) can be made unreadable: a read of such a row ends the test.
class GuardedHostBuffer {
  public:
    GuardedHostBuffer(std::int32_t rows, bool sixteen_bit)
        : stride_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))),
          bytes_(stride_ * static_cast<std::size_t>(rows)) {
        void* pages = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                           -1, 0);
        if (pages == MAP_FAILED) throw std::bad_alloc();
        data_ = static_cast<std::uint8_t*>(pages);
        std::mt19937 rng(rows);
        for (std::size_t i = 0; i < bytes_; ++i) data_[i] = static_cast<std::uint8_t>(rng());
        // 16-bit samples (native byte order) stay within the host's scale.
        if (sixteen_bit) {
            for (std::size_t i = 1; i < bytes_; i += 2) data_[i] &= 0x7F;
        }
    }
    ~GuardedHostBuffer() { munmap(data_, bytes_); }
    GuardedHostBuffer(const GuardedHostBuffer&) = delete;
    GuardedHostBuffer& operator=(const GuardedHostBuffer&) = delete;

    void ProtectAllBut(std::int32_t first_row, std::int32_t end_row) {
        const std::size_t rows = bytes_ / stride_;
        for (std::size_t r = 0; r < rows; ++r) {
            if (static_cast<std::int32_t>(r) >= first_row && static_cast<std::int32_t>(r) < end_row)
                continue;
            ASSERT_EQ(mprotect(data_ + r * stride_, stride_, PROT_NONE), 0);
        }
    }

    std::uint8_t* Data() const { return data_; }
    std::int32_t Stride() const { return static_cast<std::int32_t>(stride_); }

  private:
    std::size_t stride_;
    std::size_t bytes_;
    std::uint8_t* data_ = nullptr;
};

// The preview converts only its section of the host input: rows outside it are never read
// (they are unreadable here), and the picture is the one a conversion of the whole image
// gives.
TEST(DenoiseHostTest, PreviewReadsOnlyItsSection) {
    struct Case {
        std::int32_t bpp;
        bool color;
        PreviewArea area;
    };
    const Case cases[] = {
        {16, false, {100, 20, 600, 45}},
        {24, true, {30, 5, 530, 60}},
        {8, false, {700, 10, 1300, 40}},  // reaches past the right edge: cut to the image
        {24, true, {200, 30, 200, 50}},   // empty
    };
    constexpr std::int32_t kWidth = 1000;
    constexpr std::int32_t kHeight = 64;
    for (const Case& c : cases) {
        GuardedHostBuffer buffer(kHeight, c.bpp == 16);
        host::HostImage image;
        image.inData = buffer.Data();
        image.BPP = c.bpp;
        image.PS_Width = kWidth;
        image.PS_Height = kHeight;
        image.Stride = buffer.Stride();
        image.ColorImage = c.color;
        const DenoiseSettings settings = SettingsFromEditValues(40, 25);
        NullJobSink sink;
        const image::Bitmap24 whole =
            DenoisePreview(*ContainerFromHost(image), c.area, settings, sink);

        buffer.ProtectAllBut(c.area.Top, c.area.Bottom);
        const image::Bitmap24 preview = MakeDenoisePreview(image, c.area, settings, sink);
        ASSERT_EQ(preview.Width(), whole.Width());
        ASSERT_EQ(preview.Height(), whole.Height());
        for (std::int32_t y = 0; y < whole.Height(); ++y) {
            ASSERT_EQ(std::memcmp(preview.ScanLine(y), whole.ScanLine(y), 3 * whole.Width()), 0)
                << "bpp " << c.bpp << " row " << y;
        }
    }
}

}  // namespace
}  // namespace corvex::denoise
