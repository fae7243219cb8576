// Shared pieces of the command-line tests: running the tool in-process, a scratch folder per
// test, and synthetic pictures in file samples.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cli/image_file.h"
#include "host/host_image.h"
#include "image/bitmap24.h"
#include "image/job_sink.h"

namespace corvex::cli {

struct ToolOutcome {
    int exit_code;
    std::string out;
    std::string err;
};

// Runs the tool with `args` (the program name is put in front) and keeps what it printed.
ToolOutcome RunTool(std::vector<std::string> args);

// Runs the tool and gives its exit code; its error text goes to `err` when asked for.
int RunToolExitCode(std::vector<std::string> args, std::string* err = nullptr);

// An image of the given shape, its samples allocated.
FileImage AllocatedImage(std::int32_t w, std::int32_t h, int channels, int bits);

// An image of the given shape whose sample x (counted along the row) of row y has first byte
// value(x, y); a 16-bit sample's second byte is second(first byte).
template <typename Value, typename Second>
FileImage PatternImage(std::int32_t w, std::int32_t h, int channels, int bits, Value value,
                       Second second) {
    FileImage image = AllocatedImage(w, h, channels, bits);
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w * channels; ++x) {
            const auto v = static_cast<std::uint8_t>(value(x, y));
            if (bits == 16) {
                image.Row(y)[2 * x] = v;
                image.Row(y)[2 * x + 1] = static_cast<std::uint8_t>(second(v));
            } else {
                image.Row(y)[x] = v;
            }
        }
    }
    return image;
}

// Fine detail at every position (steps, ramps and a product term), so that every sharpening
// band has something to work on; a 16-bit sample's second byte differs from its first.
FileImage DetailPattern(std::int32_t w, std::int32_t h, int channels, int bits);

// A fresh folder for each test, named after the test and removed afterwards.
class ScratchFolderTest : public ::testing::Test {
  protected:
    explicit ScratchFolderTest(std::string prefix) : prefix_(std::move(prefix)) {}
    void SetUp() override;
    void TearDown() override;
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    std::filesystem::path dir_;

  private:
    std::string prefix_;
};

// The plug-in's OK path for a filter's settings: true when it wrote the host's output buffer.
using OkPath = std::function<bool(const host::HostImage& image, JobSink& sink)>;
// The plug-in's preview for a filter's settings, placed at the image's top left corner.
using PreviewAtCorner = std::function<image::Bitmap24(const host::HostImage& image, JobSink& sink)>;

// A scratch folder for the tests of one filter command, and the checks they share: the file the
// tool writes is what the plug-in gives the host, and its preview is the plug-in's preview.
class FilterCliTest : public ScratchFolderTest {
  protected:
    explicit FilterCliTest(std::string command);

    // The file `command --quiet options... in.png out.png` writes for `input`.
    FileImage Output(const FileImage& input, const std::vector<std::string>& options);

    // Expects the tool to write, for `options` on `input`, the bytes `ok_path` leaves in the
    // host's output buffer for the same image, and not the input unchanged.
    void ExpectOutputIsOkPath(const FileImage& input, const std::vector<std::string>& options,
                              const OkPath& ok_path);

    // Expects `command options... --preview-at 0,0` on `input`, an image smaller than the
    // preview, to write the preview window's 500 by 500 picture: the image alone, processed
    // as `preview`'s bitmap (stored blue, green, red) has it, at the top-left corner in red,
    // green, blue order, and black elsewhere.
    void ExpectPreviewIsTheImageAlone(const FileImage& input,
                                      const std::vector<std::string>& options,
                                      const PreviewAtCorner& preview);

    const std::string command_;
};

}  // namespace corvex::cli
