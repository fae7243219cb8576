// corvex multiscale-sharpen: options map onto the dialog's adjustments, and the output is
// the plug-in's OK path (and the preview its preview) for them.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/host_buffer.h"
#include "cli/image_file.h"
#include "plugins/tessel/tessel_host.h"
#include "tests/cli/tool_test_support.h"

namespace corvex::cli {
namespace {

namespace fs = std::filesystem;
using tessel::TTSLFilter;

FileImage Gradient(std::int32_t w, std::int32_t h, int channels, int bits) {
    const auto value = [](std::int32_t x, std::int32_t y) {
        return (x * 37 + y * 11 + (x * y) % 7 * 20) % 256;
    };
    return PatternImage(w, h, channels, bits, value, [](std::uint8_t v) { return v ^ 0x5a; });
}

class MultiscaleSharpenCli : public ScratchFolderTest {
  protected:
    MultiscaleSharpenCli() : ScratchFolderTest("corvex-cli-msharpen-") {}
};

TEST_F(MultiscaleSharpenCli, OutputIsTheOkPathForTheAdjustments) {
    struct Case {
        std::vector<std::string> options;
        std::array<double, 5> details;
        double halo_reduction;
        TTSLFilter filter;
        int channels, bits;
    };
    const Case cases[] = {
        {{"--small", "60", "--medium", "40"},
         {0, 60, 40, 0, 0},
         100,
         TTSLFilter::TSL_LORENTZIAN,
         3,
         8},
        {{"--very-small=33.3", "--very-large", "100", "--halo-reduction", "0", "--filter",
          "cauchy"},
         {33.3, 0, 0, 0, 100},
         0,
         TTSLFilter::TSL_CAUCHY,
         1,
         16},
        {{"--large", "80", "--filter", "exponential", "--halo-reduction", "50"},
         {0, 0, 0, 80, 0},
         50,
         TTSLFilter::TSL_EXPONENTIAL,
         3,
         16},
    };
    for (const Case& c : cases) {
        const FileImage input = Gradient(41, 29, c.channels, c.bits);
        WriteImageFile(Path("in.png"), input);
        std::vector<std::string> args = {"multiscale-sharpen", "--quiet"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(Path("in.png"));
        args.push_back(Path("out.png"));
        std::string err;
        ASSERT_EQ(RunToolExitCode(args, &err), 0) << err;

        HostBuffers buffers(input);
        NullJobSink sink;
        ASSERT_TRUE(tessel::RunMultiscaleSharpen(
            buffers.Image(), tessel::SettingsFromAdjustments(c.details, c.halo_reduction, c.filter),
            sink));
        const FileImage output = ReadImageFile(Path("out.png"));
        EXPECT_TRUE(output.bytes == buffers.OutputImage().bytes) << c.options[0];
        EXPECT_FALSE(output.bytes == input.bytes) << c.options[0];
    }
}

TEST_F(MultiscaleSharpenCli, RefusesValuesOutsideTheSliders) {
    for (const char* bad : {"--small=101", "--halo-reduction=-1", "--filter=box"}) {
        EXPECT_EQ(RunToolExitCode({"multiscale-sharpen", bad, Path("a.png"), Path("b.png")}), 2)
            << bad;
    }
}

// The preview of an image smaller than 500 by 500 shows the image alone.
TEST_F(MultiscaleSharpenCli, PreviewOfASmallImageIsTheImageAlone) {
    const FileImage input = Gradient(60, 45, 3, 8);
    WriteImageFile(Path("in.ppm"), input);
    ASSERT_EQ(RunToolExitCode({"multiscale-sharpen", "--small", "70", "--preview-at", "0,0",
                               Path("in.ppm"), Path("preview.ppm")}),
              0);
    const FileImage preview = ReadImageFile(Path("preview.ppm"));
    EXPECT_EQ(preview.width, 60);
    EXPECT_EQ(preview.height, 45);
    HostBuffers buffers(input);
    NullJobSink sink;
    const image::Bitmap24 bitmap = tessel::MultiscaleSharpenPreview(
        buffers.Image(), 0, 0,
        tessel::SettingsFromAdjustments({0, 70, 0, 0, 0}, 100, TTSLFilter::TSL_LORENTZIAN), sink);
    for (std::int32_t y = 0; y < 45; ++y) {
        for (std::int32_t x = 0; x < 60; ++x) {
            ASSERT_EQ(preview.Row(y)[3 * x], bitmap.ScanLine(y)[3 * x + 2]);
            ASSERT_EQ(preview.Row(y)[3 * x + 2], bitmap.ScanLine(y)[3 * x]);
        }
    }
}

}  // namespace
}  // namespace corvex::cli
