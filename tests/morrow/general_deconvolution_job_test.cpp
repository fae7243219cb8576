// The host-image jobs: the output is written before the completion message, a stopped run
// leaves the output untouched, and the preview is a 500 x 500 picture of the section.
#include "plugins/morrow/general_deconvolution_job.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "test_planes.h"

namespace corvex::morrow {
namespace {

// A 24-bit colour host image over owned buffers. The input holds a fixed byte pattern and the
// output is pre-filled with 7, so a test can tell whether the job wrote anything.
struct HostPicture {
    std::vector<std::uint8_t> in, out;
    host::HostImage image;
    HostPicture(std::int32_t w, std::int32_t h) : in(std::size_t(w) * h * 3), out(in.size(), 7) {
        // The pattern (i × 37 / 5) mod 256 starts 0, 7, 14, 22, giving varied but repeatable
        // bytes.
        for (std::size_t i = 0; i < in.size(); ++i) in[i] = std::uint8_t((i * 37 / 5) % 256);
        image.inData = in.data();
        image.outData = out.data();
        image.BPP = 24;
        image.PS_Width = w;
        image.PS_Height = h;
        // Rows are packed, three bytes per pixel with no padding, in both buffers.
        image.Stride = w * 3;
        image.OutStride = w * 3;
        image.ColorImage = true;
    }
};

// Checks, when the completion message arrives, that the output has been written.
class OutputAtCompletion final : public JobSink {
  public:
    // Holds a reference to the output buffer, which must outlive the sink.
    explicit OutputAtCompletion(const std::vector<std::uint8_t>& out) : out_(out) {}
    void Post(std::uint32_t message, std::intptr_t, std::intptr_t) override {
        if (message == kFinalRunDone) {
            ++completions;
            // Only the first two bytes are checked; either one differing from the pre-filled 7
            // counts as written.
            written = out_[0] != 7 || out_[1] != 7;
        }
    }
    // Never asks the job to stop.
    bool Terminated() const override { return false; }
    int completions = 0;
    bool written = false;

  private:
    const std::vector<std::uint8_t>& out_;
};

TEST(GeneralDeconvolutionJob, OutputIsWrittenBeforeCompletion) {
    HostPicture picture(20, 14);
    OutputAtCompletion sink(picture.out);
    ASSERT_EQ(RunGeneralDeconvolutionJob(picture.image, GDSettings{}, sink),
              GDRunResult::kCompleted);
    EXPECT_EQ(sink.completions, 1);
    EXPECT_TRUE(sink.written);
}

TEST(GeneralDeconvolutionJob, StoppedRunLeavesTheOutputUntouched) {
    for (const TGDProcessing target : {TGDProcessing::GD_LUMINANCE, TGDProcessing::GD_RGB}) {
        // Three stop settings for the sink, each tried with both targets.
        for (const int stop_after : {0, 1, 4}) {
            HostPicture picture(20, 14);
            GDSettings s;
            s.Processing = target;
            testing::RecordingSink sink(stop_after);
            EXPECT_EQ(RunGeneralDeconvolutionJob(picture.image, s, sink),
                      GDRunResult::kCancelled);
            // Every output byte must still be the pre-filled 7.
            EXPECT_EQ(picture.out, std::vector<std::uint8_t>(picture.out.size(), 7));
            EXPECT_EQ(sink.Count(kFinalRunDone), 0);
        }
    }
}

TEST(GeneralDeconvolutionJob, PreviewIsTheSectionOnA500Square) {
    HostPicture picture(30, 20);
    testing::RecordingSink sink;
    image::Bitmap24 bitmap;
    ASSERT_EQ(RunGeneralDeconvolutionPreview(picture.image, {0, 0, 30, 20}, GDSettings{}, sink,
                                             &bitmap),
              GDRunResult::kCompleted);
    EXPECT_EQ(bitmap.Width(), kPreviewSize);
    EXPECT_EQ(bitmap.Height(), kPreviewSize);
    EXPECT_EQ(sink.messages.back(), kPreviewRunDone);
    // Byte 300 of row 100 is column 100, well past the 30 × 20 section.
    EXPECT_EQ(bitmap.ScanLine(100)[300], 0);  // black beyond the section
}

TEST(GeneralDeconvolutionJob, UnreadableImageIsRefused) {
    HostPicture picture(4, 4);
    // 12 bits per pixel is refused with std::invalid_argument before any message is posted.
    picture.image.BPP = 12;
    testing::RecordingSink sink;
    EXPECT_THROW(RunGeneralDeconvolutionJob(picture.image, GDSettings{}, sink),
                 std::invalid_argument);
    EXPECT_TRUE(sink.messages.empty());
}

}  // namespace
}  // namespace corvex::morrow
