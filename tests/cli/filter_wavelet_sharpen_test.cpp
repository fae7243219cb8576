// corvex wavelet-sharpen: options map onto the dialog's adjustments, and the output is the
// plug-in's OK path (and the preview its preview) for them.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "cli/image_file.h"
#include "plugins/kavel/kavel_host.h"
#include "tests/cli/tool_test_support.h"

namespace corvex::cli {
namespace {

class WaveletSharpenCli : public FilterCliTest {
  protected:
    WaveletSharpenCli() : FilterCliTest("wavelet-sharpen") {}
};

TEST_F(WaveletSharpenCli, OutputIsTheOkPathForTheAdjustments) {
    struct Case {
        std::vector<std::string> options;
        std::array<double, 5> details;
        bool suppress_halos;
        int channels, bits;
    };
    const Case cases[] = {
        {{"--very-small", "40", "--small", "30"}, {40, 30, 0, 0, 0}, false, 3, 8},
        {{"--medium=12.5", "--very-large", "100", "--suppress-halos"},
         {0, 0, 12.5, 0, 100},
         true,
         1,
         16},
        {{"--large", "80", "--no-suppress-halos"}, {0, 0, 0, 80, 0}, false, 3, 16},
    };
    for (const Case& c : cases) {
        const auto settings = kavel::SettingsFromAdjustments(c.details, c.suppress_halos);
        ExpectOutputIsOkPath(DetailPattern(41, 29, c.channels, c.bits), c.options,
                             [&](const host::HostImage& image, JobSink& sink) {
                                 return kavel::RunWaveletSharpen(image, settings, sink);
                             });
    }
}

// With every slider at its default 0 the image comes back (8-bit grey: exactly).
TEST_F(WaveletSharpenCli, DefaultsLeaveTheImage) {
    const FileImage input = DetailPattern(23, 17, 1, 8);
    WriteImageFile(Path("in.pgm"), input);
    ASSERT_EQ(RunToolExitCode({"wavelet-sharpen", "--quiet", Path("in.pgm"), Path("out.pgm")}), 0);
    EXPECT_TRUE(ReadImageFile(Path("out.pgm")).bytes == input.bytes);
}

TEST_F(WaveletSharpenCli, RefusesValuesOutsideTheSliders) {
    for (const char* bad : {"--small=101", "--very-large=-1", "--suppress-halos=2"}) {
        EXPECT_EQ(RunToolExitCode({"wavelet-sharpen", bad, Path("a.png"), Path("b.png")}), 2)
            << bad;
    }
}

// The preview of an image smaller than 500 by 500 shows the image alone.
TEST_F(WaveletSharpenCli, PreviewOfASmallImageIsTheImageAlone) {
    const auto settings = kavel::SettingsFromAdjustments({0, 70, 0, 0, 0}, false);
    ExpectPreviewIsTheImageAlone(DetailPattern(60, 45, 3, 8), {"--small", "70"},
                                 [&](const host::HostImage& image, JobSink& sink) {
                                     return kavel::WaveletSharpenPreview(image, 0, 0, settings,
                                                                         sink);
                                 });
}

}  // namespace
}  // namespace corvex::cli
