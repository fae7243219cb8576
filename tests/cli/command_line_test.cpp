/*
 * Checks the corvex command line end to end for the denoise filter: the help and filter list,
 * usage errors, failures, and byte-for-byte agreement with the plug-in's own processing path.
 * Inputs are synthetic noisy images written into a per-test scratch folder, and each run goes
 * through RunTool. Expected results come from feeding the same samples through HostBuffers and the
 * denoise host functions directly. Separate tests pin down how a requested preview corner is
 * clamped into a 500 by 500 section.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli/host_buffer.h"
#include "cli/image_file.h"
#include "plugins/Denoise/denoise_host.h"
#include "tests/cli/tool_test_support.h"

namespace corvex::cli {
namespace {

namespace fs = std::filesystem;

// FilesInFolder counts the folder's entries, so a failed run can be shown to leave no new or
// temporary file behind.
class CommandLineTest : public ScratchFolderTest {
  protected:
    CommandLineTest() : ScratchFolderTest("corvex-cli-") {}
    std::size_t FilesInFolder() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
    }
};

// A noisy picture in file samples.
FileImage NoisyImage(std::int32_t w, std::int32_t h, int channels, int bits) {
    FileImage image = AllocatedImage(w, h, channels, bits);
    // The fixed seed 5 makes every call with the same size and layout return the same samples, so
    // a written file and the expected result start from identical input.
    std::mt19937 rng(5);
    std::normal_distribution<double> noise(0.0, 0.06);
    const double full = bits == 16 ? 65535.0 : 255.0;
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
            for (int c = 0; c < channels; ++c) {
                // A sine-cosine pattern around mid grey plus Gaussian noise with sigma 0.06,
                // clamped to 0..1 and then scaled. For example, at x=0, y=0, c=0 and without
                // noise, 0.5 * 255 = 127.5 rounds to 128.
                const double v =
                    std::clamp(0.5 + 0.3 * std::sin(0.1 * x + c) * std::cos(0.07 * y) + noise(rng),
                               0.0, 1.0) *
                    full;
                const std::size_t i = std::size_t(x) * channels + c;
                if (bits == 16) {
                    // A 16-bit sample is copied as two bytes in host byte order at byte offset 2 *
                    // i of the row.
                    const auto word = static_cast<std::uint16_t>(std::lround(v));
                    std::memcpy(image.Row(y) + 2 * i, &word, 2);
                } else {
                    image.Row(y)[i] = static_cast<std::uint8_t>(std::lround(v));
                }
            }
        }
    }
    return image;
}

// What the plug-in's OK button produces for these file samples and edit values.
FileImage ExpectedDenoise(const FileImage& input, double luminance, double chrominance) {
    // Runs the denoise engine on buffers built from the file samples and reads the result back in
    // file layout. A false return from the engine is recorded as a test failure, not thrown.
    HostBuffers buffers(input);
    NullJobSink sink;
    EXPECT_TRUE(denoise::RunDenoiseOnHost(
        buffers.Image(), denoise::SettingsFromEditValues(luminance, chrominance), sink));
    return buffers.OutputImage();
}

TEST(CommandLine, HelpAndFilterList) {
    const ToolOutcome list = RunTool({"--list-filters"});
    EXPECT_EQ(list.exit_code, 0);
    EXPECT_NE(list.out.find("denoise\n"), std::string::npos);

    const ToolOutcome help = RunTool({"--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.out.find("Usage: corvex FILTER"), std::string::npos);
    EXPECT_NE(help.out.find("denoise"), std::string::npos);

    const ToolOutcome filter_help = RunTool({"denoise", "--help"});
    EXPECT_EQ(filter_help.exit_code, 0);
    EXPECT_NE(filter_help.out.find("--luminance V"), std::string::npos);
    EXPECT_NE(filter_help.out.find("0 to 255 (default 40)"), std::string::npos);
    EXPECT_NE(filter_help.out.find("--preview-at"), std::string::npos);
}

// Every malformed command exits with code 2. Only the cases with arguments are held to a single
// line, because the empty command prints the usage instead.
TEST(CommandLine, UsageErrorsExitWithTwoAndOneLine) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // None of these files exists. An exit code of 2 rather than 1 therefore shows the arguments
    // were refused before any file was opened.
    const Case cases[] = {
        {{}, "Usage"},
        {{"sharpen", "a.png", "b.png"}, "unknown filter 'sharpen'"},
        {{"denoise", "--luminance", "256", "a.png", "b.png"},
         "--luminance: 256 is out of range 0 to 255"},
        {{"denoise", "--chrominance=-1", "a.png", "b.png"}, "out of range"},
        {{"denoise", "--luminance", "abc", "a.png", "b.png"}, "'abc' is not a number"},
        {{"denoise", "--luminance", "nan", "a.png", "b.png"}, "not a number"},
        {{"denoise", "a.png", "b.png", "--luminance"}, "--luminance needs a value"},
        {{"denoise", "--strength", "3", "a.png", "b.png"}, "unknown option --strength"},
        {{"denoise", "--quiet=1", "a.png", "b.png"}, "--quiet takes no value"},
        {{"denoise", "--threads", "0", "a.png", "b.png"}, "--threads"},
        {{"denoise", "--preview-at", "10", "a.png", "b.png"}, "--preview-at"},
        {{"denoise", "--preview-at", "-5,3", "a.png", "b.png"}, "--preview-at"},
        {{"denoise", "a.png"}, "an INPUT and an OUTPUT"},
        {{"denoise", "a.png", "b.png", "c.png"}, "too many files"},
        {{"denoise", "a.png", "b.bmp"}, "unknown output format"},
    };
    for (const Case& c : cases) {
        const ToolOutcome o = RunTool(c.args);
        EXPECT_EQ(o.exit_code, 2) << c.message;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        if (!c.args.empty()) {
            EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
        }
    }
}

// For each format and depth, the output must equal the plug-in path's bytes for the same samples.
// It must also differ from the input, so the filter visibly acted, and leave the input file
// unchanged.
TEST_F(CommandLineTest, OutputEqualsThePluginsOkPathForEveryFormatAndDepth) {
    struct Case {
        const char* input;
        const char* output;
        int channels, bits;
    };
    const Case cases[] = {
        {"rgb8.png", "rgb8-out.tif", 3, 8},    {"grey16.png", "grey16-out.pgm", 1, 16},
        {"rgb16.tif", "rgb16-out.png", 3, 16}, {"grey8.pgm", "grey8-out.png", 1, 8},
        {"rgb16.ppm", "rgb16-out.ppm", 3, 16},
    };
    for (const Case& c : cases) {
        const FileImage input = NoisyImage(45, 33, c.channels, c.bits);
        WriteImageFile(Path(c.input), input);
        // --quiet must keep stderr empty, which the next check relies on. 55.5 given with "="
        // covers a fractional value in the joined form.
        const ToolOutcome o = RunTool({"denoise", "--luminance", "30", "--chrominance=55.5",
                                       "--quiet", Path(c.input), Path(c.output)});
        ASSERT_EQ(o.exit_code, 0) << o.err;
        EXPECT_EQ(o.err, "");
        const FileImage output = ReadImageFile(Path(c.output));
        const FileImage expected = ExpectedDenoise(input, 30, 55.5);
        EXPECT_EQ(output.channels, c.channels);
        EXPECT_EQ(output.bits, c.bits);
        EXPECT_TRUE(output.bytes == expected.bytes) << c.output;
        EXPECT_FALSE(output.bytes == input.bytes) << c.output;
        // The input is left as it was.
        EXPECT_TRUE(ReadImageFile(Path(c.input)).bytes == input.bytes);
    }
}

// With no options, the output must match a denoise run with luminance 40 and chrominance 40.
TEST_F(CommandLineTest, DefaultsAreTheDialogsFirstRunValues) {
    const FileImage input = NoisyImage(30, 20, 3, 8);
    WriteImageFile(Path("in.png"), input);
    ASSERT_EQ(RunTool({"denoise", Path("in.png"), Path("out.png")}).exit_code, 0);
    EXPECT_TRUE(ReadImageFile(Path("out.png")).bytes == ExpectedDenoise(input, 40, 40).bytes);
}

// A 700 by 560, 16-bit grey TIFF previewed at 600,20 must give a 500 by 500, 8-bit RGB PPM equal
// to the dialog's preview bitmap.
TEST_F(CommandLineTest, PreviewIsTheDialogsSectionAsEightBitRgb) {
    const FileImage input = NoisyImage(700, 560, 1, 16);
    WriteImageFile(Path("in.tif"), input);
    const ToolOutcome o =
        RunTool({"denoise", "--preview-at", "600,20", Path("in.tif"), Path("preview.ppm")});
    ASSERT_EQ(o.exit_code, 0) << o.err;
    const FileImage preview = ReadImageFile(Path("preview.ppm"));
    ASSERT_EQ(preview.width, 500);
    ASSERT_EQ(preview.height, 500);
    ASSERT_EQ(preview.channels, 3);
    ASSERT_EQ(preview.bits, 8);

    HostBuffers buffers(input);
    // Right is Left + 500 and may be at most width - 1 = 699. A requested Left of 600 would give a
    // Right of 1100, so Left becomes 699 - 500.
    const PreviewSection s = PreviewSectionAt(600, 20, 700, 560);
    EXPECT_EQ(s.Left, 199);  // pushed back inside: right edge at 699
    EXPECT_EQ(s.Top, 20);
    NullJobSink sink;
    const image::Bitmap24 bitmap =
        denoise::MakeDenoisePreview(buffers.Image(), {s.Left, s.Top, s.Right, s.Bottom},
                                    denoise::SettingsFromEditValues(40, 40), sink);
    // The file holds RGB while the bitmap rows are BGR, so the first and third bytes are compared
    // crosswise.
    for (std::int32_t y = 0; y < 500; ++y) {
        for (std::int32_t x = 0; x < 500; ++x) {
            const std::uint8_t* rgb = preview.Row(y) + 3 * x;
            const std::uint8_t* bgr = bitmap.ScanLine(y) + 3 * x;
            ASSERT_EQ(rgb[0], bgr[2]);
            ASSERT_EQ(rgb[1], bgr[1]);
            ASSERT_EQ(rgb[2], bgr[0]);
        }
    }
    // A grey PGM cannot hold the RGB preview.
    EXPECT_EQ(RunTool({"denoise", "--preview-at", "0,0", Path("in.tif"), Path("p.pgm")}).exit_code,
              2);
}

// Per the table, Right is Left + 500 and Bottom is Top + 500. When that passes the last pixel, the
// section is moved back to end at size - 1, starting no lower than 0. For example, 1600 in a
// 2000-wide image becomes 1999 - 500 = 1499, and a 300-wide image gives 0 to 299.
TEST(CommandLine, PreviewSectionFollowsThePreviewWindowsRules) {
    struct Case {
        std::int32_t left, top, width, height;
        PreviewSection expected;
    };
    const Case cases[] = {
        {0, 0, 2000, 1500, {0, 0, 500, 500}},
        {1600, 1200, 2000, 1500, {1499, 999, 1999, 1499}},  // pinned at the far edges
        {50, 50, 300, 200, {0, 0, 299, 199}},               // nothing to drag
        {100, 50, 800, 300, {100, 0, 600, 299}},            // only horizontal dragging
        {0, 0, 500, 500, {0, 0, 499, 499}},
    };
    for (const Case& c : cases) {
        const PreviewSection s = PreviewSectionAt(c.left, c.top, c.width, c.height);
        EXPECT_EQ(s.Left, c.expected.Left) << c.left << "," << c.top;
        EXPECT_EQ(s.Top, c.expected.Top) << c.left << "," << c.top;
        EXPECT_EQ(s.Right, c.expected.Right) << c.left << "," << c.top;
        EXPECT_EQ(s.Bottom, c.expected.Bottom) << c.left << "," << c.top;
    }
}

// A read failure exits 1 with one line that starts with "corvex: " and the input path. It must
// leave an existing output as it was and create nothing new.
TEST_F(CommandLineTest, FailuresNameTheFileAndLeaveTheOutputAlone) {
    {
        std::ofstream(Path("old.png")) << "previous result";
        std::ofstream(Path("junk.png")) << "not an image";
    }
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"denoise", Path("missing.png"), Path("old.png")}, Path("missing.png") + ": cannot open"},
        {{"denoise", Path("junk.png"), Path("old.png")}, Path("junk.png") + ": not a PNG"},
        {{"denoise", Path("junk.png"), Path("new.png")}, Path("junk.png")},
    };
    for (const Case& c : cases) {
        const ToolOutcome o = RunTool(c.args);
        EXPECT_EQ(o.exit_code, 1);
        EXPECT_EQ(o.err.rfind("corvex: " + c.message, 0), 0u) << o.err;
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    }
    // old.png still holds its text, so the failed runs did not overwrite it.
    std::ifstream kept(Path("old.png"));
    std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "previous result");
    EXPECT_EQ(FilesInFolder(), 2u);  // no new output, no temporary file

    // An output in a folder that does not exist: the run fails after processing, cleanly.
    WriteImageFile(Path("in.pgm"), NoisyImage(20, 20, 1, 8));
    // Here the input reads fine and the write fails, so the message must name the output path
    // instead of the input.
    const ToolOutcome o = RunTool({"denoise", Path("in.pgm"), Path("nowhere/out.pgm")});
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_NE(o.err.find(Path("nowhere/out.pgm")), std::string::npos) << o.err;
}

// Images of 1x1, 7x7 and 3x40 pixels must come back byte-identical from a default denoise run.
TEST_F(CommandLineTest, TinyImagesComeBackUnchanged) {
    for (auto [w, h] : {std::pair{1, 1}, std::pair{7, 7}, std::pair{3, 40}}) {
        const FileImage input = NoisyImage(w, h, 3, 8);
        WriteImageFile(Path("tiny.ppm"), input);
        ASSERT_EQ(RunTool({"denoise", Path("tiny.ppm"), Path("tiny-out.ppm")}).exit_code, 0);
        EXPECT_TRUE(ReadImageFile(Path("tiny-out.ppm")).bytes == input.bytes) << w << "x" << h;
    }
}

}  // namespace
}  // namespace corvex::cli
