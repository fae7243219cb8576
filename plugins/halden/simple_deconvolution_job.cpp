#include "plugins/halden/simple_deconvolution_job.h"

#include <algorithm>

#include "image/data_container_yuv.h"

namespace corvex::halden {
namespace {

// Passes reports on but holds back the completion message until the job has delivered
// its result, so a listener never sees "done" before the output exists.
class HoldCompletion final : public JobSink {
  public:
    explicit HoldCompletion(JobSink& target) : target_(target) {}

    void Post(std::uint32_t message, std::intptr_t wparam, std::intptr_t lparam) override {
        if (message == kFullRunDone || message == kPreviewDone) {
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

bool KnownDepth(std::int32_t bpp) { return bpp == 8 || bpp == 16 || bpp == 24 || bpp == 48; }

bool Plausible(const host::HostImage& image) {
    return image.inData != nullptr && image.PS_Width > 0 && image.PS_Height > 0 &&
           KnownDepth(image.BPP);
}

}  // namespace

SDRunResult RunSimpleDeconvolution(const host::HostImage& image,
                                   const SDDeconvolutionSettings& settings, JobSink& sink) {
    if (!Plausible(image) || image.outData == nullptr) return SDRunResult::kFailed;
    image::TDataContainerYUV data(image.PS_Width, image.PS_Height);
    if (!data.IsValid()) return SDRunResult::kFailed;
    const std::int32_t right = image.PS_Width - 1;
    const std::int32_t bottom = image.PS_Height - 1;
    if (settings.LinearColorSpace) {
        data.CopyAndConvertFromImageLinearColorSpace(image.inData, 0, 0, right, bottom,
                                                     image.PS_Width, image.PS_Height, image.BPP,
                                                     image.Stride);
    } else {
        data.CopyAndConvertFromImage(image.inData, 0, 0, right, bottom, image.PS_Width,
                                     image.PS_Height, image.BPP, image.Stride);
    }
    HoldCompletion held(sink);
    const SDRunResult result = RunSDDeconvolution(data, settings, false, held, nullptr);
    if (result != SDRunResult::kCompleted) return result;
    // The output rows may be laid out differently from the input rows.
    const std::int32_t out_stride = image.OutStride != 0 ? image.OutStride : image.Stride;
    if (settings.LinearColorSpace) {
        data.CopyAndConvertToImageLinearColorSpace(image.outData, 0, 0, right, bottom,
                                                   image.PS_Width, image.PS_Height, image.BPP,
                                                   out_stride);
    } else {
        data.CopyAndConvertToImage(image.outData, 0, 0, right, bottom, image.PS_Width,
                                   image.PS_Height, image.BPP, out_stride);
    }
    held.Release();
    return result;
}

SDRunResult RunSimpleDeconvolutionPreview(const host::HostImage& image, ImageSection section,
                                          const SDDeconvolutionSettings& settings,
                                          JobSink& sink, image::Bitmap24* bitmap) {
    if (!Plausible(image) || bitmap == nullptr) return SDRunResult::kFailed;
    // A section outside the image or larger than the preview plane would read past the
    // host buffer or the container: keep it inside both.
    section.Left = std::clamp(section.Left, 0, image.PS_Width);
    section.Top = std::clamp(section.Top, 0, image.PS_Height);
    section.Right = std::clamp(section.Right, section.Left,
                               std::min(image.PS_Width, section.Left + kPreviewSize));
    section.Bottom = std::clamp(section.Bottom, section.Top,
                                std::min(image.PS_Height, section.Top + kPreviewSize));
    image::TDataContainerYUV data(kPreviewSize, kPreviewSize);
    if (!data.IsValid()) return SDRunResult::kFailed;
    if (section.Right > section.Left && section.Bottom > section.Top) {
        if (settings.LinearColorSpace) {
            data.CopyAndConvertFromImageLinearColorSpace(
                image.inData, section.Left, section.Top, section.Right - 1, section.Bottom - 1,
                image.PS_Width, image.PS_Height, image.BPP, image.Stride);
        } else {
            data.CopyAndConvertFromImage(image.inData, section.Left, section.Top,
                                         section.Right - 1, section.Bottom - 1, image.PS_Width,
                                         image.PS_Height, image.BPP, image.Stride);
        }
    }
    HoldCompletion held(sink);
    image::Bitmap24 picture;
    const SDRunResult result = RunSDDeconvolution(data, settings, true, held, &picture);
    if (result != SDRunResult::kCompleted) return result;
    *bitmap = std::move(picture);
    held.Release();
    return result;
}

}  // namespace corvex::halden
