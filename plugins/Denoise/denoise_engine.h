// The DCT denoise engine: sliding-window hard thresholding of 8 by 8 DCT patches,
// separately for luminance and for the two colour differences, averaged per pixel.
//
// Two jobs, both reporting through a JobSink (the dialog's worker thread, the command-line
// tool and the tests all drive them):
// - the whole-image job overwrites its source container with the result; progress 0x8009
//   per patch row with round(y / H * 100), then 0x8006. A terminate request is honoured
//   after the current patch row: the source is left untouched, and 0x8009 with 0 comes
//   before 0x8006;
// - the preview job processes a section on its own (patches never reach outside it) and
//   returns a 500 by 500 bitmap with the section at the top left and the rest black;
//   progress per patch row, then 0x8009 with 0 and 0x8007, also when stopped.
//
// Pixels that no patch covers (an image or section narrower or lower than 8 pixels) keep
// their values, and the preview's progress divisor is kept at 1 or more, values at most 100.
#pragma once

#include <cstdint>

#include "image/bitmap24.h"
#include "image/data_container_rgb.h"
#include "image/job_sink.h"
#include "image/rect.h"

namespace corvex::denoise {

// Messages posted by the jobs.
inline constexpr std::uint32_t kMsgImageDone = 0x8006;
inline constexpr std::uint32_t kMsgPreviewDone = 0x8007;
inline constexpr std::uint32_t kMsgThreadEnded = 0x8008;
inline constexpr std::uint32_t kMsgProgress = 0x8009;

inline constexpr std::int32_t kPatchSize = 8;
using image::kPreviewSize;

// Thresholds in the 0 to 1 channel scale.
struct DenoiseSettings {
    float Sigma = 0.0f;        // luminance
    float ChromaSigma = 0.0f;  // both colour differences
};

// The thresholds for the dialog's edit values (0 to 255): value / 255 in double, as float.
DenoiseSettings SettingsFromEditValues(double luminance, double chrominance);

// A section in image coordinates, right and bottom exclusive.
using PreviewArea = image::Rect;

// The whole-image job on `source`. Returns true when the result was written into `source`,
// false when a terminate request stopped it (source untouched). Throws std::bad_alloc,
// before posting anything, when its working planes cannot be allocated.
bool DenoiseWholeImage(image::TDataContainerRGB& source, const DenoiseSettings& settings,
                       JobSink& sink);

// The preview job on `area` of `source` (cut to the container). Returns the 500 by 500
// bitmap, or an empty bitmap when a terminate request stopped it. Throws std::bad_alloc
// before posting anything when out of memory.
image::Bitmap24 DenoisePreview(const image::TDataContainerRGB& source, PreviewArea area,
                               const DenoiseSettings& settings, JobSink& sink);

// A reconstructed channel (0 to 1 after clamping) as a preview byte: channel x 255,
// rounded to nearest with halves to even.
std::uint8_t PreviewByte(float channel);

// Progress values, exposed for the tests: the whole-image job's for patch row y of an image
// `height` rows high, and the preview's for section-relative patch row y of a section
// `height` rows high.
int WholeImageProgress(std::int32_t y, std::int32_t height);
int PreviewProgress(std::int32_t y, std::int32_t height);

}  // namespace corvex::denoise
