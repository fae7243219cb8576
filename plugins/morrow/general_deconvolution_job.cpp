/*
 * Runs the deconvolution on host image data, either on the whole image or on a preview section.
 * Both entry points check the host description and copy the pixels into an RGB container. They
 * then run the solver through a sink that holds back the completion message. That message is
 * released only after the result has been delivered, written to the output buffer or moved into
 * the caller's bitmap. A run that does not complete returns its result with nothing written and no
 * completion posted.
 */
#include "plugins/morrow/general_deconvolution_job.h"

#include <algorithm>
#include <stdexcept>

#include "image/data_container_rgb.h"

namespace corvex::morrow {
namespace {

// Passes reports on but holds back the completion message until the job has delivered
// its result, so a listener never sees "done" before the output exists.
class HoldCompletion final : public JobSink {
  public:
    explicit HoldCompletion(JobSink& target) : target_(target) {}

    // Only the two completion messages are held, and a later one replaces an earlier one;
    // iteration reports pass straight through.
    void Post(std::uint32_t message, std::intptr_t wparam, std::intptr_t lparam) override {
        if (message == kFinalRunDone || message == kPreviewRunDone) {
            held_ = message;
            return;
        }
        target_.Post(message, wparam, lparam);
    }
    bool Terminated() const override { return target_.Terminated(); }

    void Release() {
        if (held_ != 0) target_.Post(held_, 0, 0);
        held_ = 0;
    }

  private:
    JobSink& target_;
    std::uint32_t held_ = 0;
};

// A bad description throws invalid_argument, so the caller reports a failure rather than reading a
// null or unsized buffer.
void CheckImage(const host::HostImage& image) {
    const bool depth_known =
        image.BPP == 8 || image.BPP == 16 || image.BPP == 24 || image.BPP == 48;
    if (image.inData == nullptr || image.PS_Width <= 0 || image.PS_Height <= 0 || !depth_known) {
        throw std::invalid_argument("the image description cannot be read");
    }
}

}  // namespace

GDRunResult RunGeneralDeconvolutionJob(const host::HostImage& image, const GDSettings& settings,
                                       JobSink& sink) {
    CheckImage(image);
    if (image.outData == nullptr) throw std::invalid_argument("no output buffer");
    const std::int32_t w = image.PS_Width, h = image.PS_Height;
    image::TDataContainerRGB data(w, h);
    if (!data.IsValid()) throw std::bad_alloc();
    data.CopyAndConvertFromImage(image.inData, 0, 0, w - 1, h - 1, w, h, image.BPP, image.Stride);
    HoldCompletion held(sink);
    const GDRunResult result = RunGeneralDeconvolution(data, settings, false, held, nullptr);
    if (result != GDRunResult::kCompleted) return result;
    // An OutStride of 0 means the output buffer is laid out with the input's stride.
    const std::int32_t out_stride = image.OutStride != 0 ? image.OutStride : image.Stride;
    data.CopyAndConvertToImage(image.outData, 0, 0, w - 1, h - 1, w, h, image.BPP, out_stride);
    held.Release();
    return result;
}

GDRunResult RunGeneralDeconvolutionPreview(const host::HostImage& image, ImageSection section,
                                           const GDSettings& settings, JobSink& sink,
                                           image::Bitmap24* bitmap) {
    CheckImage(image);
    // Clamping keeps the section inside the image and at most kPreviewSize wide and high; with
    // width 300 and Left 350, Left and Right both become 300.
    section.Left = std::clamp(section.Left, 0, image.PS_Width);
    section.Top = std::clamp(section.Top, 0, image.PS_Height);
    section.Right = std::clamp(section.Right, section.Left,
                               std::min(image.PS_Width, section.Left + kPreviewSize));
    section.Bottom = std::clamp(section.Bottom, section.Top,
                                std::min(image.PS_Height, section.Top + kPreviewSize));
    image::TDataContainerRGB data(kPreviewSize, kPreviewSize);
    if (!data.IsValid()) throw std::bad_alloc();
    // An empty section skips the copy, but the solver still runs on the preview-size container.
    if (section.Right > section.Left && section.Bottom > section.Top) {
        data.CopyAndConvertFromImage(image.inData, section.Left, section.Top, section.Right - 1,
                                     section.Bottom - 1, image.PS_Width, image.PS_Height,
                                     image.BPP, image.Stride);
    }
    HoldCompletion held(sink);
    image::Bitmap24 picture;
    const GDRunResult result = RunGeneralDeconvolution(data, settings, true, held, &picture);
    if (result != GDRunResult::kCompleted) return result;
    // With a null bitmap the picture is dropped, yet completion is still released.
    if (bitmap != nullptr) *bitmap = std::move(picture);
    held.Release();
    return result;
}

}  // namespace corvex::morrow
