/*
 * Checks the job that deconvolves a host image. A whole-image run must give byte for byte what
 * reading the image into a YUV container, running the engine on it and writing it back gives. A
 * cancelled or throwing run must leave the output buffer as it was filled, a preview must always
 * yield a square bitmap of kPreviewSize, and a flat 16-bit grey image must survive the methods
 * tried on it. CountingSink receives the job's messages: it records each one and counts iteration
 * reports so it can ask the job to stop after a set number. HostRgb supplies a seeded random
 * colour image whose output is prefilled with a marker byte, so bytes no run wrote stay visible.
 */
#include "plugins/halden/simple_deconvolution_job.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace corvex::halden {
namespace {

class CountingSink final : public JobSink {
  public:
    explicit CountingSink(int stop_after = -1) : stop_after_(stop_after) {}
    void Post(std::uint32_t message, std::intptr_t, std::intptr_t) override {
        messages.push_back(message);
        // The bool adds 1 only for kIterationDone; other messages are recorded but not counted.
        iterations += message == kIterationDone;
    }
    // With the default -1 it never asks to stop. With 2 it answers true once two iteration reports
    // have arrived, which makes the job give up in the cancel test.
    bool Terminated() const override { return stop_after_ >= 0 && iterations >= stop_after_; }
    std::vector<std::uint32_t> messages;
    int iterations = 0;

  private:
    int stop_after_;
};

// An 8-bit RGB host image with padded input rows and differently padded output rows.
struct HostRgb {
    static constexpr int kWidth = 37;
    static constexpr int kHeight = 133;  // several strips of rows
    // Rows are padded: 37 * 3 + 5 = 116 input bytes and 37 * 3 + 11 = 122 output bytes, so a job
    // that mixed up the two strides would misplace rows.
    static constexpr int kStride = kWidth * 3 + 5;
    static constexpr int kOutStride = kWidth * 3 + 11;
    std::vector<std::uint8_t> in = std::vector<std::uint8_t>(kStride * kHeight);
    // The 0xAB marker shows which output bytes no run wrote, such as each row's padding from byte
    // 111 on.
    std::vector<std::uint8_t> out = std::vector<std::uint8_t>(kOutStride * kHeight, 0xAB);

    HostRgb() {
        // A fixed seed gives every run the same input.
        std::mt19937 rng(17);
        for (auto& b : in) b = static_cast<std::uint8_t>(rng() % 256);
    }
    // The returned image only points into in and out, so this HostRgb must outlive every use of
    // it.
    host::HostImage Image() {
        host::HostImage image;
        image.inData = in.data();
        image.outData = out.data();
        image.BPP = 24;
        image.PS_Width = kWidth;
        image.PS_Height = kHeight;
        image.Stride = kStride;
        image.OutStride = kOutStride;
        image.ColorImage = true;
        return image;
    }
};

// Shared baseline: the four iterations set here are what the tests' iteration counts derive from.
SDDeconvolutionSettings Settings(bool linear) {
    SDDeconvolutionSettings s;
    s.DeconvolutionType = TSDDeconvolutionType::Lucy_Richardson;
    s.Iterations = 4;
    s.PSFCurveWidth = 1.5f;
    s.DeconvolutionStrength = 1.5f;
    s.SuppressHalos = false;
    s.LinearColorSpace = linear;
    return s;
}

// The job does what OK does: read (plain or linear light), run, write with the output
// stride; the completion message comes last, after the output exists.
// Every method, because the job hands the engine a bare luminance plane while the steps by
// hand go through a whole container.
TEST(SimpleDeconvolutionJobTest, WholeImageMatchesTheStepsByHand) {
    struct Case {
        TSDDeconvolutionType method;
        bool linear;
        bool aggressive;
    };
    const Case cases[] = {{TSDDeconvolutionType::Lucy_Richardson, false, false},
                          {TSDDeconvolutionType::Lucy_Richardson, true, true},
                          {TSDDeconvolutionType::Van_Cittert, true, false},
                          {TSDDeconvolutionType::Jansen_Van_Cittert, false, false},
                          {TSDDeconvolutionType::Landweber, true, false},
                          {TSDDeconvolutionType::Maximum_Entropy, false, false}};
    for (const Case& c : cases) {
        const bool linear = c.linear;
        SDDeconvolutionSettings settings = Settings(linear);
        settings.DeconvolutionType = c.method;
        settings.Aggressive = c.aggressive;
        // Halo suppression is exercised only together with Landweber.
        settings.SuppressHalos = c.method == TSDDeconvolutionType::Landweber;
        HostRgb host;
        CountingSink sink;
        ASSERT_TRUE(RunSimpleDeconvolution(host.Image(), settings, sink));
        EXPECT_EQ(sink.messages.back(), kFullRunDone);
        // Jansen-Van Cittert reports one extra iteration, 4 + 1 = 5; the other methods report
        // exactly the four from Settings.
        EXPECT_EQ(sink.iterations,
                  4 + (c.method == TSDDeconvolutionType::Jansen_Van_Cittert ? 1 : 0));

        image::TDataContainerYUV data(HostRgb::kWidth, HostRgb::kHeight);
        // r and b are the inclusive right and bottom pixel indices, 36 and 132; r + 1 and b + 1
        // pass the full width and height.
        const int r = HostRgb::kWidth - 1, b = HostRgb::kHeight - 1;
        // Prefilled with the same marker as host.out, so the padding bytes compare equal only if
        // the job also leaves them alone.
        std::vector<std::uint8_t> expected(host.out.size(), 0xAB);
        if (linear) {
            data.CopyAndConvertFromImageLinearColorSpace(host.in.data(), 0, 0, r, b, r + 1, b + 1,
                                                         24, HostRgb::kStride);
        } else {
            data.CopyAndConvertFromImage(host.in.data(), 0, 0, r, b, r + 1, b + 1, 24,
                                         HostRgb::kStride);
        }
        NullJobSink quiet;
        // Reference run: the same settings through the engine on a whole container, with a sink
        // that drops every message.
        ASSERT_TRUE(RunSDDeconvolution(data, settings, false, quiet, nullptr));
        if (linear) {
            data.CopyAndConvertToImageLinearColorSpace(expected.data(), 0, 0, r, b, r + 1, b + 1,
                                                       24, HostRgb::kOutStride);
        } else {
            data.CopyAndConvertToImage(expected.data(), 0, 0, r, b, r + 1, b + 1, 24,
                                       HostRgb::kOutStride);
        }
        EXPECT_EQ(host.out, expected) << "method " << int(c.method) << (linear ? " linear" : "");
        // Row padding of the output is left alone.
        EXPECT_EQ(host.out[HostRgb::kWidth * 3], 0xAB);
    }
}

TEST(SimpleDeconvolutionJobTest, CancelledOrFailedRunLeavesTheOutputAlone) {
    HostRgb host;
    // Asks the job to stop after the second iteration report; the job then returns false and must
    // not have written any output byte.
    CountingSink cancel(2);
    EXPECT_FALSE(RunSimpleDeconvolution(host.Image(), Settings(false), cancel));
    EXPECT_EQ(cancel.iterations, 2);
    for (std::uint8_t byte : host.out) ASSERT_EQ(byte, 0xAB);

    host::HostImage odd = host.Image();
    // 32 bits per pixel is a depth the job rejects by throwing, before any message is posted or
    // any output byte written.
    odd.BPP = 32;
    CountingSink failing;
    EXPECT_ANY_THROW(RunSimpleDeconvolution(odd, Settings(false), failing));
    EXPECT_TRUE(failing.messages.empty());
    for (std::uint8_t byte : host.out) ASSERT_EQ(byte, 0xAB);
}

TEST(SimpleDeconvolutionJobTest, PreviewIsAlways500By500) {
    HostRgb host;
    struct Case {
        ImageSection section;
    };
    // The whole (small) image, an inner section, and one reaching past the image.
    for (ImageSection section :
         {ImageSection{0, 0, 37, 23}, ImageSection{5, 4, 20, 15}, ImageSection{30, 20, 900, 900}}) {
        CountingSink sink;
        image::Bitmap24 bitmap;
        ASSERT_TRUE(
            RunSimpleDeconvolutionPreview(host.Image(), section, Settings(false), sink, &bitmap));
        EXPECT_EQ(sink.messages.back(), kPreviewDone);
        // Even for the section reaching to 900 x 900 the bitmap keeps this size, and row and
        // column 499 are its last.
        ASSERT_EQ(bitmap.Width(), kPreviewSize);
        ASSERT_EQ(bitmap.Height(), kPreviewSize);
        // Far from the section the plane is black.
        const std::uint8_t* corner = bitmap.ScanLine(499) + 3 * 499;
        EXPECT_EQ(corner[0] | corner[1] | corner[2], 0);
        // The section's first pixel is the host pixel at its top-left corner, sharpened.
        EXPECT_NE(bitmap.ScanLine(0)[0] | bitmap.ScanLine(0)[1] | bitmap.ScanLine(0)[2], 0);
    }
}

TEST(SimpleDeconvolutionJobTest, SixteenBitGreyRoundTripsAFlatImage) {
    const int w = 19, h = 11;
    // Every input sample holds 12345 and the output starts at 7, so each method must overwrite all
    // of it and keep the flat value.
    std::vector<std::uint16_t> in(w * h, 12345), out(w * h, 7);
    host::HostImage image;
    image.inData = in.data();
    image.outData = out.data();
    image.BPP = 16;
    image.PS_Width = w;
    image.PS_Height = h;
    // Strides count bytes: two per 16-bit sample.
    image.Stride = w * 2;
    image.OutStride = w * 2;
    for (TSDDeconvolutionType method :
         {TSDDeconvolutionType::Lucy_Richardson, TSDDeconvolutionType::Van_Cittert,
          TSDDeconvolutionType::Landweber, TSDDeconvolutionType::Jansen_Van_Cittert}) {
        SDDeconvolutionSettings s = Settings(true);
        s.DeconvolutionType = method;
        NullJobSink sink;
        ASSERT_TRUE(RunSimpleDeconvolution(image, s, sink));
        // A flat image has nothing to sharpen, so after the linear-light round trip a value may
        // differ only by 1 from rounding.
        for (std::uint16_t v : out) ASSERT_NEAR(v, 12345, 1) << int(method);
    }
}

}  // namespace
}  // namespace corvex::halden
