/*
 * Checks TDataContainerYUV, which holds one record of y, u and v floats per pixel, against
 * reference loops that convert host pixels one at a time. Reading scales samples to [0, 1], raises
 * them to the power 2.2 for the linear colour-space variants, and then applies the forward matrix.
 * Writing applies the inverse matrix, raises non-negative channels to 1 / 2.2 in linear mode, then
 * rescales, clamps and rounds ties to even. Further cases cover exact grey round trips, clamping
 * of saturated and overshooting records, zeroing and a refused allocation.
 */
#include "image/data_container_yuv.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>

#include "host_image.h"
#include "platform/messages.h"
#include "platform/portable_elementary.h"

namespace corvex::image {
namespace {

using testing::HostImage;

// The four conversions exactly as described, one pixel at a time through the accessors.
TYUV96Pixel LiteralForward(double r, double g, double b) {
    // The u and v rows each sum to zero (-0.147 - 0.289 + 0.436 and 0.615 - 0.515 - 0.1), and the
    // y row sums to 1. Any grey input therefore gives y equal to the grey value and u = v = 0.
    return {static_cast<float>(0.299 * r + 0.587 * g + 0.114 * b),
            static_cast<float>(-0.147 * r - 0.289 * g + 0.436 * b),
            static_cast<float>(0.615 * r - 0.515 * g - 0.1 * b)};
}

void LiteralFromImage(TDataContainerYUV& c, const void* data, int left, int top, int right,
                      int bottom, int bpp, int stride, bool linear) {
    const double s = testing::ScaleFor(bpp);
    // Each scaled sample is narrowed to float before the matrix, in both modes. SameRecords
    // compares bits, so the fast path must match this rounding.
    auto in = [&](std::uint16_t v) -> double {
        return linear ? static_cast<float>(PortablePow(v / s, 2.2)) : static_cast<float>(v / s);
    };
    for (int i = top; i <= bottom; ++i) {
        for (int j = left; j <= right; ++j) {
            std::uint16_t r, g, b;
            testing::GetterFor(bpp)(data, j, i, r, g, b, stride);
            // As in the RGB container, the source rectangle lands at the container's origin.
            c.SetPixel(j - left, i - top, LiteralForward(in(r), in(g), in(b)));
        }
    }
}

std::uint16_t LiteralClampRound(float f, float s) {
    if (f > s) f = s;
    if (f < 0.0f) f = 0.0f;
    return static_cast<std::uint16_t>(std::nearbyint(f));
}

void LiteralToImage(const TDataContainerYUV& c, void* data, int left, int top, int right,
                    int bottom, int bpp, int stride, bool linear) {
    const double s = testing::ScaleFor(bpp);
    for (int i = top; i <= bottom; ++i) {
        for (int j = left; j <= right; ++j) {
            const TYUV96Pixel p = c.GetPixel(j, i);
            const double y = p.y, u = p.u, v = p.v;
            // Inverse matrix, computed in double from the stored float record.
            std::array<double, 3> rgb{y + 1.14 * v, y - 0.395 * u - 0.581 * v, y + 2.032 * u};
            std::array<std::uint16_t, 3> out;
            for (int k = 0; k < 3; ++k) {
                float channel;
                if (linear) {
                    channel = static_cast<float>(rgb[k]);
                    // A negative channel skips the power and is then clamped to 0 below.
                    if (channel >= 0.0f) {
                        channel =
                            static_cast<float>(PortablePow(double{channel}, 0.45454545454545453));
                    }
                    channel = static_cast<float>(channel * s);
                } else {
                    channel = static_cast<float>(rgb[k] * s);
                }
                out[k] = LiteralClampRound(channel, static_cast<float>(s));
            }
            testing::SetterFor(bpp)(data, j, i, out[0], out[1], out[2], stride);
        }
    }
}

// Compares the whole record array bit for bit.
bool SameRecords(const TDataContainerYUV& a, const TDataContainerYUV& b) {
    return std::memcmp(a.Data(), b.Data(), a.PixelCount() * sizeof(TYUV96Pixel)) == 0;
}

struct Shape {
    int width, height, padding;
};

// A single pixel, a shape with one padding byte per row, and a large image.
constexpr Shape kShapes[] = {{1, 1, 0}, {7, 7, 1}, {300, 401, 2}};
// Bits per pixel: 8 and 16 are grey, and 24 and 48 are RGB.
constexpr int kLayouts[] = {8, 16, 24, 48};

TEST(TDataContainerYUV, ConversionsMatchTheLiteralPerPixelFormulas) {
    for (const bool linear : {false, true}) {
        for (const Shape& shape : kShapes) {
            for (const int bpp : kLayouts) {
                SCOPED_TRACE(::testing::Message() << (linear ? "linear " : "") << shape.width << "x"
                                                  << shape.height << " bpp " << bpp);
                HostImage host(shape.width, shape.height, bpp, shape.padding);
                host.Randomize(shape.height * 7 + bpp);
                const int r = shape.width - 1, b = shape.height - 1;
                // Reading uses an inner top-left corner (1, 1 when the size allows) with the full
                // bottom-right corner. Writing below uses the whole image from (0, 0).
                const int l = r > 1 ? 1 : 0, t = b > 1 ? 1 : 0;
                TDataContainerYUV fast(shape.width, shape.height),
                    literal(shape.width, shape.height);
                if (linear) {
                    fast.CopyAndConvertFromImageLinearColorSpace(host.data(), l, t, r, b, 0, 0, bpp,
                                                                 host.stride);
                } else {
                    fast.CopyAndConvertFromImage(host.data(), l, t, r, b, 0, 0, bpp, host.stride);
                }
                LiteralFromImage(literal, host.data(), l, t, r, b, bpp, host.stride, linear);
                EXPECT_TRUE(SameRecords(fast, literal));

                // Records as sharpening leaves them: luminance over- and undershooting.
                std::mt19937 rng(bpp + shape.width);
                // Luminance past both ends of [0, 1] and chroma up to 0.4 either way push the
                // inverse results below 0 and above 1. This reaches the clamping and the linear
                // mode's negative-channel branch.
                std::uniform_real_distribution<float> luma(-0.2f, 1.2f), chroma(-0.4f, 0.4f);
                for (std::size_t k = 0; k < fast.PixelCount(); ++k) {
                    fast.Data()[k] = literal.Data()[k] = {luma(rng), chroma(rng), chroma(rng)};
                }
                // Both outputs start as the input image, so untouched bytes and padding must
                // compare equal.
                HostImage out_fast = host, out_literal = host;
                if (linear) {
                    fast.CopyAndConvertToImageLinearColorSpace(out_fast.data(), 0, 0, r, b, 0, 0,
                                                               bpp, host.stride);
                } else {
                    fast.CopyAndConvertToImage(out_fast.data(), 0, 0, r, b, 0, 0, bpp, host.stride);
                }
                LiteralToImage(literal, out_literal.data(), 0, 0, r, b, bpp, host.stride, linear);
                EXPECT_EQ(out_fast.bytes, out_literal.bytes);
            }
        }
    }
}

TEST(TDataContainerYUV, EveryGreyLevelRoundTrips) {
    for (const bool linear : {false, true}) {
        for (const int bpp : {8, 16}) {
            SCOPED_TRACE(::testing::Message() << (linear ? "linear " : "") << "bpp " << bpp);
            // Every 8-bit level 0..255 and every 16-bit level 0..32767 sits in its own column of a
            // single row.
            const int levels = bpp == 8 ? 256 : 32768;
            HostImage host(levels, 1, bpp);
            for (int k = 0; k < levels; ++k) {
                testing::SetterFor(bpp)(host.data(), k, 0, std::uint16_t(k), 0, 0, host.stride);
            }
            TDataContainerYUV c(levels, 1);
            HostImage out(levels, 1, bpp);
            if (linear) {
                c.CopyAndConvertFromImageLinearColorSpace(host.data(), 0, 0, levels - 1, 0, levels,
                                                          1, bpp, host.stride);
                c.CopyAndConvertToImageLinearColorSpace(out.data(), 0, 0, levels - 1, 0, levels, 1,
                                                        bpp, out.stride);
            } else {
                c.CopyAndConvertFromImage(host.data(), 0, 0, levels - 1, 0, levels, 1, bpp,
                                          host.stride);
                c.CopyAndConvertToImage(out.data(), 0, 0, levels - 1, 0, levels, 1, bpp,
                                        out.stride);
            }
            // The round trip must reproduce every level exactly, in both modes.
            EXPECT_EQ(out.bytes, host.bytes);
            const double s = testing::ScaleFor(bpp);
            // For every 51st level, y must be the scaled level (or its 2.2 power in linear mode)
            // to within 1e-6 relative, and u and v must be near 0.
            for (int k = 0; k < levels; k += 51) {
                const double g = linear ? PortablePow(k / s, 2.2) : k / s;
                EXPECT_NEAR(c.GetPixel(k, 0).y, g, 1e-6 * std::max(1.0, g));
                EXPECT_NEAR(c.GetPixel(k, 0).u, 0.0, 1e-6);
                EXPECT_NEAR(c.GetPixel(k, 0).v, 0.0, 1e-6);
            }
        }
    }
}

TEST(TDataContainerYUV, SaturatedRedAndOvershootsComeBackClamped) {
    HostImage host(1, 1, 24);
    SetRGB24Pixel(host.data(), 0, 0, 255, 0, 0, host.stride);
    TDataContainerYUV c(1, 1);
    c.CopyAndConvertFromImage(host.data(), 0, 0, 0, 0, 1, 1, 24, host.stride);
    // Red 255 scales to 1, so the record is exactly the first column of the forward weights.
    EXPECT_FLOAT_EQ(c.GetPixel(0, 0).y, 0.299f);
    EXPECT_FLOAT_EQ(c.GetPixel(0, 0).u, -0.147f);
    EXPECT_FLOAT_EQ(c.GetPixel(0, 0).v, 0.615f);
    HostImage out(1, 1, 24);
    // Converting back gives R = 0.299 + 1.14 * 0.615 ≈ 1.0001, which clamps to 255. G ≈ -0.00025
    // clamps to 0, and B ≈ 0.000296 times 255 ≈ 0.08 rounds to 0.
    c.CopyAndConvertToImage(out.data(), 0, 0, 0, 0, 1, 1, 24, out.stride);
    std::uint16_t r, g, b;
    GetRGB24Pixel(out.data(), 0, 0, r, g, b, out.stride);
    EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{255, 0, 0}));

    struct Case {
        TYUV96Pixel p;
        int bpp;
        int expected;
    };
    // Luminance sharpened above 1 saturates; a negative linear channel ends at 0.
    const Case cases[] = {{{1.3f, 0, 0}, 8, 255},
                          {{1.3f, 0, 0}, 16, 32767},
                          {{-0.01f, 0, 0}, 8, 0},
                          {{-0.01f, 0, 0}, 16, 0}};
    // With u = v = 0 every channel equals y, so the same expectations hold with and without the
    // linear conversion.
    for (const bool linear : {false, true}) {
        for (const Case& k : cases) {
            TDataContainerYUV one(1, 1);
            one.SetPixel(0, 0, k.p);
            HostImage grey(1, 1, k.bpp);
            if (linear) {
                one.CopyAndConvertToImageLinearColorSpace(grey.data(), 0, 0, 0, 0, 1, 1, k.bpp,
                                                          grey.stride);
            } else {
                one.CopyAndConvertToImage(grey.data(), 0, 0, 0, 0, 1, 1, k.bpp, grey.stride);
            }
            testing::GetterFor(k.bpp)(grey.data(), 0, 0, r, g, b, grey.stride);
            EXPECT_EQ(r, k.expected) << "y " << k.p.y << " linear " << linear;
        }
    }
}

TEST(TDataContainerYUV, LinearLightOfMidGrey) {
    HostImage host(1, 1, 8);
    host.bytes[0] = 128;
    TDataContainerYUV c(1, 1);
    // The luminance weights sum to 1, so a grey pixel's y is just its linearised value.
    c.CopyAndConvertFromImageLinearColorSpace(host.data(), 0, 0, 0, 0, 1, 1, 8, host.stride);
    EXPECT_NEAR(c.GetPixel(0, 0).y, 0.21952, 1e-5);  // (128/255)^2.2 = 0.2195197...
}

TEST(TDataContainerYUV, ZeroDataAndRefusedAllocation) {
    TDataContainerYUV c(3, 2);
    EXPECT_EQ(c.GetPixel(2, 1).y, 0.0f);
    c.SetPixel(2, 1, {1, 2, 3});
    // ZeroData returns 0 and clears every component, v included.
    EXPECT_EQ(c.ZeroData(), 0);
    EXPECT_EQ(c.GetPixel(2, 1).v, 0.0f);

    platform::TakeShownErrorMessages();
    // A refused 1 << 30 by 1 << 30 container shows one message. Afterwards, ZeroData and both
    // conversion directions still return 0 on it.
    TDataContainerYUV huge(1 << 30, 1 << 30);
    EXPECT_FALSE(huge.IsValid());
    EXPECT_EQ(platform::TakeShownErrorMessages(),
              std::vector<std::string>{"ERROR: Failed to create data container. Y[1000]"});
    HostImage host(2, 2, 24);
    EXPECT_EQ(huge.ZeroData(), 0);
    EXPECT_EQ(huge.CopyAndConvertFromImage(host.data(), 0, 0, 1, 1, 2, 2, 24, host.stride), 0);
    EXPECT_EQ(
        huge.CopyAndConvertToImageLinearColorSpace(host.data(), 0, 0, 1, 1, 2, 2, 24, host.stride),
        0);
}

}  // namespace
}  // namespace corvex::image
