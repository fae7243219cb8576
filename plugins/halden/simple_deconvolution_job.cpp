#include "plugins/halden/simple_deconvolution_job.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <stdexcept>

#include "image/data_container.h"
#include "image/data_container_yuv.h"

namespace corvex::halden {
namespace {

// Rows of host image converted at a time by the whole-image job.
constexpr std::int32_t kStripRows = 64;

bool KnownDepth(std::int32_t bpp) { return bpp == 8 || bpp == 16 || bpp == 24 || bpp == 48; }

// Refuses host data the conversions cannot read.
void CheckPlausible(const host::HostImage& image) {
    if (image.inData == nullptr || image.PS_Width <= 0 || image.PS_Height <= 0 ||
        !KnownDepth(image.BPP)) {
        throw std::invalid_argument("simple deconvolution: unusable host image");
    }
}

}  // namespace

bool RunSimpleDeconvolution(const host::HostImage& image, const SDDeconvolutionSettings& settings,
                            JobSink& sink) {
    CheckPlausible(image);
    if (image.outData == nullptr) {
        throw std::invalid_argument("simple deconvolution: no output buffer");
    }
    const std::int32_t width = image.PS_Width;
    const std::int32_t height = image.PS_Height;
    // The engine sharpens luminance only, so the image passes through a strip of
    // TDataContainerYUV records at a time: in to collect the luminance, out again (the
    // colour differences recomputed from the untouched input, bit for bit the same) to
    // write the result. That keeps 12 bytes per pixel of records out of memory.
    image::TDataContainer luminance(width, height, false);
    image::TDataContainerYUV strip(width, std::min(kStripRows, height));
    if (!luminance.IsValid() || !strip.IsValid()) throw std::bad_alloc();
    const std::int32_t out_stride = image.OutputStride();
    auto read_strip = [&](std::int32_t top, std::int32_t rows) {
        const auto* in = static_cast<const std::uint8_t*>(image.inData);
        if (settings.LinearColorSpace) {
            strip.CopyAndConvertFromImageLinearColorSpace(in, 0, top, width - 1, top + rows - 1,
                                                          width, height, image.BPP, image.Stride);
        } else {
            strip.CopyAndConvertFromImage(in, 0, top, width - 1, top + rows - 1, width, height,
                                          image.BPP, image.Stride);
        }
    };
    for (std::int32_t top = 0; top < height; top += kStripRows) {
        const std::int32_t rows = std::min(kStripRows, height - top);
        read_strip(top, rows);
        for (std::int32_t i = 0; i < rows; ++i) {
            const image::TYUV96Pixel* records = strip.ScanLine(i);
            float* y = luminance.GetScanLine(top + i);
            for (std::int32_t x = 0; x < width; ++x) y[x] = records[x].y;
        }
    }

    if (!RunSDDeconvolution(luminance.ImageDataPtr(), width, height, settings, sink)) return false;

    for (std::int32_t top = 0; top < height; top += kStripRows) {
        const std::int32_t rows = std::min(kStripRows, height - top);
        read_strip(top, rows);
        for (std::int32_t i = 0; i < rows; ++i) {
            image::TYUV96Pixel* records = strip.ScanLine(i);
            const float* y = luminance.GetScanLine(top + i);
            for (std::int32_t x = 0; x < width; ++x) records[x].y = y[x];
        }
        // Writing reads record (j, i) for host pixel (j, i), so the strip is written
        // through an output pointer moved to its first row.
        void* out = static_cast<std::uint8_t*>(image.outData) +
                    static_cast<std::ptrdiff_t>(top) * out_stride;
        if (settings.LinearColorSpace) {
            strip.CopyAndConvertToImageLinearColorSpace(out, 0, 0, width - 1, rows - 1, width, rows,
                                                        image.BPP, out_stride);
        } else {
            strip.CopyAndConvertToImage(out, 0, 0, width - 1, rows - 1, width, rows, image.BPP,
                                        out_stride);
        }
    }
    // Only now does the output exist.
    sink.Post(kFullRunDone, 0, 0);
    return true;
}

bool RunSimpleDeconvolutionPreview(const host::HostImage& image, ImageSection section,
                                   const SDDeconvolutionSettings& settings, JobSink& sink,
                                   image::Bitmap24* bitmap) {
    CheckPlausible(image);
    if (bitmap == nullptr) throw std::invalid_argument("simple deconvolution: no preview bitmap");
    // A section outside the image or larger than the preview plane would read past the
    // host buffer or the container: keep it inside both.
    section.Left = std::clamp(section.Left, 0, image.PS_Width);
    section.Top = std::clamp(section.Top, 0, image.PS_Height);
    section.Right = std::clamp(section.Right, section.Left,
                               std::min(image.PS_Width, section.Left + kPreviewSize));
    section.Bottom = std::clamp(section.Bottom, section.Top,
                                std::min(image.PS_Height, section.Top + kPreviewSize));
    image::TDataContainerYUV data(kPreviewSize, kPreviewSize);
    if (!data.IsValid()) throw std::bad_alloc();
    if (section.Right > section.Left && section.Bottom > section.Top) {
        if (settings.LinearColorSpace) {
            data.CopyAndConvertFromImageLinearColorSpace(
                image.inData, section.Left, section.Top, section.Right - 1, section.Bottom - 1,
                image.PS_Width, image.PS_Height, image.BPP, image.Stride);
        } else {
            data.CopyAndConvertFromImage(image.inData, section.Left, section.Top, section.Right - 1,
                                         section.Bottom - 1, image.PS_Width, image.PS_Height,
                                         image.BPP, image.Stride);
        }
    }
    // The engine draws into *bitmap only when it completes, then posts 0x8024.
    return RunSDDeconvolution(data, settings, true, sink, bitmap);
}

}  // namespace corvex::halden
