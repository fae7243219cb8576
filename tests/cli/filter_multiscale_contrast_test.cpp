// corvex multiscale-contrast: options map onto the dialog's band settings, and the output
// is the plug-in's OK path (and the preview its preview) for them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/image_file.h"
#include "plugins/Multiscale/multiscale_contrast_host.h"
#include "tests/cli/tool_test_support.h"

namespace corvex::cli {
namespace {

namespace mc = multiscale_contrast;

// Smooth ramps with a few hard steps, so every band has detail and some edges are strong.
FileImage Picture(std::int32_t w, std::int32_t h, int channels, int bits) {
    const auto value = [](std::int32_t x, std::int32_t y) {
        // The ramp x*3 + y*2, plus 90 on alternating 9-wide, 7-high blocks, plus (x*y) % 5 * 6,
        // all taken mod 256; for example, x=9, y=0 gives 27 + 90 + 0 = 117.
        return (x * 3 + y * 2 + ((x / 9 + y / 7) % 2) * 90 + (x * y) % 5 * 6) % 256;
    };
    // The second function applies an XOR with 0x3c to each std::uint8_t it is given.
    return PatternImage(w, h, channels, bits, value, [](std::uint8_t v) { return v ^ 0x3c; });
}

class MultiscaleContrastCli : public FilterCliTest {
  protected:
    MultiscaleContrastCli() : FilterCliTest("multiscale-contrast") {}
};

// Writes the three global band values into settings.Type for PR_GLOBAL; the other tonal ranges
// keep their defaults.
mc::TMultiscaleContrastSettings Global(float s, float m, float l) {
    mc::TMultiscaleContrastSettings settings;
    mc::StoreBandValues(settings.Type, mc::TProcessingRange::PR_GLOBAL, s, m, l);
    return settings;
}

TEST_F(MultiscaleContrastCli, OutputIsTheOkPathForTheBandSettings) {
    struct Case {
        std::vector<std::string> options;
        mc::TMultiscaleContrastSettings settings;
        int channels, bits;
    };
    std::vector<Case> cases;
    cases.push_back(
        {{"--small", "50", "--medium", "30", "--large", "20"}, Global(50, 30, 20), 3, 8});
    {
        // Medium is not given, so the global row is 10, 0, 40. A triple such as "80,0,5.5" fills
        // one range's three bands in the order it is written.
        mc::TMultiscaleContrastSettings s = Global(10, 0, 40);
        mc::StoreBandValues(s.Type, mc::TProcessingRange::PR_SHADOWS, 80, 0, 5.5f);
        mc::StoreBandValues(s.Type, mc::TProcessingRange::PR_HIGHLIGHTS, 0, 100, 0);
        s.Strength = 90;
        s.ProtectEdges = false;
        cases.push_back({{"--small=10", "--large", "40", "--shadows", "80,0,5.5",
                          "--highlights=0,100,0", "--strength", "90", "--no-protect-edges"},
                         s,
                         1,
                         16});
    }
    {
        // Only midtones and strength are set, so the global bands stay 0 and a strength of 0 is
        // accepted as the slider's minimum.
        mc::TMultiscaleContrastSettings s = Global(0, 0, 0);
        mc::StoreBandValues(s.Type, mc::TProcessingRange::PR_MIDTONES, 30, 60, 90);
        s.Strength = 0;
        cases.push_back({{"--midtones", "30,60,90", "--strength", "0"}, s, 3, 16});
    }
    // Every case runs on a 45 by 31 picture, in both 8-bit RGB and 16-bit forms.
    for (const Case& c : cases) {
        ExpectOutputIsOkPath(Picture(45, 31, c.channels, c.bits), c.options,
                             [&](const host::HostImage& image, JobSink& sink) {
                                 return mc::RunMultiscaleContrast(image, c.settings, sink);
                             });
    }
}

TEST_F(MultiscaleContrastCli, RefusesValuesOutsideTheSliders) {
    for (const char* bad : {"--small=101", "--strength=-1", "--shadows=1,2", "--midtones=1,2,3,4",
                            "--highlights=1,x,3", "--shadows=0,0,100.5", "--shadows"}) {
        std::string err;
        EXPECT_EQ(RunToolExitCode({"multiscale-contrast", bad, Path("a.png"), Path("b.png")}, &err),
                  2)
            << bad;
        // For entries without '=', such as a bare "--shadows", find returns npos and the whole
        // string is taken as the name the error must mention.
        const std::string name = std::string(bad).substr(0, std::string(bad).find('='));
        EXPECT_NE(err.find(name), std::string::npos) << err;
    }
}

// The preview of an image smaller than 500 by 500 shows the image alone.
TEST_F(MultiscaleContrastCli, PreviewOfASmallImageIsTheImageAlone) {
    ExpectPreviewIsTheImageAlone(
        Picture(60, 45, 3, 8), {"--small", "70"}, [](const host::HostImage& image, JobSink& sink) {
            // Offsets 0, 0 and Global(70, 0, 0) are what "--small 70" is expected to give the
            // preview.
            return mc::MultiscaleContrastPreview(image, 0, 0, Global(70, 0, 0), sink);
        });
}

// Tiny images come back sound, and with the defaults (every slider 0) unchanged.
TEST_F(MultiscaleContrastCli, TinyImagesAndDefaults) {
    // Sizes down to 1 by 1 are run through the tool with default options, without and then with
    // every global band at 100.
    for (auto [w, h] : {std::pair{1, 1}, std::pair{2, 2}, std::pair{7, 3}}) {
        const FileImage input = Picture(w, h, 3, 8);
        WriteImageFile(Path("in.png"), input);
        ASSERT_EQ(
            RunToolExitCode({"multiscale-contrast", "--quiet", Path("in.png"), Path("out.png")}),
            0);
        const FileImage same = ReadImageFile(Path("out.png"));
        ASSERT_EQ(same.bytes.size(), input.bytes.size());
        for (std::size_t i = 0; i < same.bytes.size(); ++i) {
            // Default output may differ from the input by at most 1 in any byte.
            EXPECT_LE(std::abs(int{same.bytes[i]} - int{input.bytes[i]}), 1) << w << "x" << h;
        }
        // With every global band at its maximum, these tiny sizes must still end with exit code 0.
        ASSERT_EQ(RunToolExitCode({"multiscale-contrast", "--quiet", "--small=100", "--medium=100",
                                   "--large=100", Path("in.png"), Path("out.png")}),
                  0);
    }
}

}  // namespace
}  // namespace corvex::cli
